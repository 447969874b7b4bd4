// The ISO directory hierarchy as the exports get it (CVolumeReader's tree)
// and as the view gets it (WalkRecordTree), each as the records in the
// order the walk meets them, and why it stopped. The two must agree: the
// exports' tree is the record walk's, built by a visitor.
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
