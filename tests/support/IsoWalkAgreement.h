// The ISO reader's two directory walks over the same bytes: the exports'
// (CVolumeReader's tree) and the view's (WalkRecordTree), each as the
// records it yields in the order it meets them, and why it stopped. Until
// the exports' tree is built over the record walk, the two must agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ReadFailure.h"

namespace iso_test {

struct WalkTrace {
  FailReason failure = FailReason::None;
  // One line per record: extent, size, flags, parts and identifier.
  std::vector<std::string> records;
};

WalkTrace ExportsWalkTrace(const std::vector<uint8_t> &bytes);
WalkTrace RecordWalkTrace(const std::vector<uint8_t> &bytes);

// Empty when both walks refuse for the same reason, or both serve the
// same records; else what differs first.
std::string WalkDisagreement(const std::vector<uint8_t> &bytes);

}  // namespace iso_test
