// The 16-byte descriptor tag and its checks.
#pragma once

#include <cstddef>

#include "../common/ResultCodes.h"
#include "../common/ReadFailure.h"

namespace NArchive {
namespace NUdf {

struct CTag {
  UInt16 Id = 0;
  UInt16 Version = 0;

  // size: the bytes available from the start of the tag; the CRC range must
  // lie inside them. None, or why the tag is malformed. The identifier is
  // not compared: each caller knows what it expects.
  FailReason Parse(const Byte *p, size_t size);
};

}  // namespace NUdf
}  // namespace NArchive
