// ISO 9660 fields and records decoded from bytes the reader holds, each
// field at its offset of IsoLayout.h. Every breach of ECMA-119 that the
// reader does not tolerate gives its reason; nothing is thrown.
#pragma once

#include "../common/ReadFailure.h"
#include "../common/ResultCodes.h"
#include "IsoRecords.h"

namespace NArchive {
namespace NIso {

// A both-byte-order 32-bit field whose halves must agree.
// value is left as it was when they do not.
[[nodiscard]] FailReason DecodeBoth32(const Byte *p, UInt32 &value);
// n decimal digits, a zero byte counting as "0".
[[nodiscard]] FailReason DecodeDigits(const Byte *p, unsigned n, UInt32 &value);
[[nodiscard]] FailReason DecodeDateTime(const Byte *p, CDateTime &d);
void DecodeRecordingDateTime(const Byte *p, CRecordingDateTime &t);
// The fixed fields of the directory record at p whose length is length
// bytes, all held, and where its identifier and System Use lie.
[[nodiscard]] FailReason DecodeRecordFields(const Byte *p, unsigned length, CRecordFields &r);
// The same with the identifier copied.
[[nodiscard]] FailReason DecodeDirRecord(const Byte *p, unsigned length, CDirRecord &r);
// The 2048 bytes of a primary or supplementary descriptor.
[[nodiscard]] FailReason DecodeVolumeDescriptor(const Byte *sector, CVolumeDescriptor &d);
void DecodeBootRecordDescriptor(const Byte *sector, CBootRecordDescriptor &d);

}  // namespace NIso
}  // namespace NArchive
