// The ISO reader's one way to fail: a throw carrying the reason, caught
// only by CVolumeReader::Open.
#pragma once

#include "../common/ReadFailure.h"

namespace NArchive {
namespace NIso {

struct CIsoFailure {
  FailReason Reason;
};

[[noreturn]] inline void Fail(FailReason reason) { throw CIsoFailure{reason}; }

}  // namespace NIso
}  // namespace NArchive
