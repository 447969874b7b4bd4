// Byte positions of the System Use Sharing Protocol (SUSP 1.12), the Rock
// Ridge Interchange Protocol (RRIP 1.12) and the zisofs entries that ride on
// it. Offsets count from the first byte of an entry (BP 1 is offset 0).
#pragma once

#include "../common/ResultCodes.h"

namespace NArchive {
namespace NIso {
namespace NSusp {

// SUSP 4.1: every System Use entry.
const unsigned kSignature = 0;  // two ASCII bytes
const unsigned kLength = 2;     // the whole entry, header included
const unsigned kVersion = 3;
const unsigned kData = 4;
const unsigned kHeaderSize = 4;

// SUSP 5.1: CE, continuation area (both-byte-order fields).
constexpr char kSigCe[] = "CE";
const unsigned kCeBlock = 4;
const unsigned kCeOffset = 12;
const unsigned kCeLength = 20;
const unsigned kCeSize = 28;

// SUSP 5.2 PD, padding, and 5.4 ST, terminator, carry nothing read.
constexpr char kSigPd[] = "PD";
constexpr char kSigSt[] = "ST";

// SUSP 5.3: SP, at the start of the root's "." record.
constexpr char kSigSp[] = "SP";
const unsigned kSpCheck = 4;  // kSpCheckByte1, kSpCheckByte2
const unsigned kSpSkip = 6;   // LEN_SKP: bytes to skip in every other field
const unsigned kSpSize = 7;
const Byte kSpCheckByte1 = 0xBE;
const Byte kSpCheckByte2 = 0xEF;

// SUSP 5.5: ER, extensions reference; identifier, descriptor and source
// follow one another from kErText.
constexpr char kSigEr[] = "ER";
const unsigned kErIdLength = 4;
const unsigned kErDescriptorLength = 5;
const unsigned kErSourceLength = 6;
const unsigned kErExtensionVersion = 7;
const unsigned kErText = 8;

// RRIP 1.12 4.1.1: PX, POSIX attributes (both-byte-order). RRIP 1.10 ends
// after the group id; 1.12 adds the serial number.
constexpr char kSigPx[] = "PX";
const unsigned kPxMode = 4;
const unsigned kPxLinks = 12;
const unsigned kPxUid = 20;
const unsigned kPxGid = 28;
const unsigned kPxSerial = 36;
const unsigned kPxSizeRrip110 = 36;
const unsigned kPxSizeRrip112 = 44;

// RRIP 1.12 4.1.2: PN, device number (both-byte-order halves).
constexpr char kSigPn[] = "PN";
const unsigned kPnHigh = 4;
const unsigned kPnLow = 12;
const unsigned kPnSize = 20;

// RRIP 1.12 4.1.3: SL, symbolic link; component records follow the flags.
constexpr char kSigSl[] = "SL";
const unsigned kSlFlags = 4;
const unsigned kSlComponents = 5;
const Byte kSlContinue = 0x01;
// RRIP 1.12 4.1.3.1: one component record.
const unsigned kSlcFlags = 0;
const unsigned kSlcLength = 1;
const unsigned kSlcContent = 2;
const Byte kSlcContinue = 0x01;
const Byte kSlcCurrent = 0x02;
const Byte kSlcParent = 0x04;
const Byte kSlcRoot = 0x08;
const Byte kSlcVolumeRoot = 0x10;  // RRIP 1.09; later reserved
const Byte kSlcHost = 0x20;        // RRIP 1.09; later reserved

// RRIP 1.12 4.1.4: NM, alternate name.
constexpr char kSigNm[] = "NM";
const unsigned kNmFlags = 4;
const unsigned kNmContent = 5;
const Byte kNmContinue = 0x01;
const Byte kNmCurrent = 0x02;
const Byte kNmParent = 0x04;
const Byte kNmHost = 0x20;

// RRIP 1.12 4.1.5.1 CL, child link, and 4.1.5.2 PL, parent link
// (both-byte-order block numbers); 4.1.5.3 RE, relocated, has no data.
constexpr char kSigCl[] = "CL";
constexpr char kSigPl[] = "PL";
constexpr char kSigRe[] = "RE";
const unsigned kClBlock = 4;
const unsigned kClSize = 12;
const unsigned kPlBlock = 4;
const unsigned kPlSize = 12;

// RRIP 1.12 4.1.6: TF, time stamps, present in this order by flag bit,
// each 7 bytes (ECMA-119 9.1.5) or with kTfLongForm 17 (ECMA-119 8.4.26.1).
constexpr char kSigTf[] = "TF";
const unsigned kTfFlags = 4;
const unsigned kTfStamps = 5;
const Byte kTfCreation = 0x01;
const Byte kTfModify = 0x02;
const Byte kTfAccess = 0x04;
const Byte kTfAttributes = 0x08;
const Byte kTfBackup = 0x10;
const Byte kTfExpiration = 0x20;
const Byte kTfEffective = 0x40;
const Byte kTfLongForm = 0x80;
const unsigned kTfStampCount = 7;
const unsigned kTfShortSize = 7;
const unsigned kTfLongSize = 17;

// ECMA-119 8.4.26.1: the 17-byte digit date; 9.1.5: the 7-byte one.
const unsigned kLdYear = 0;  // 4 digits
const unsigned kLdMonth = 4;
const unsigned kLdDay = 6;
const unsigned kLdHour = 8;
const unsigned kLdMinute = 10;
const unsigned kLdSecond = 12;
const unsigned kLdHundredths = 14;
const unsigned kLdOffset = 16;
const unsigned kSdYear = 0;  // since 1900
const unsigned kSdMonth = 1;
const unsigned kSdDay = 2;
const unsigned kSdHour = 3;
const unsigned kSdMinute = 4;
const unsigned kSdSecond = 5;
const unsigned kSdOffset = 6;

// zisofs (the Linux transparent-compression extension): ZF, a compressed
// file; the uncompressed size is both-byte-order.
constexpr char kSigZf[] = "ZF";
const char kZfAlgorithmZisofs[] = "pz";
const unsigned kZfAlgorithm = 4;  // two ASCII bytes, "pz"
const unsigned kZfHeaderSize = 6;  // in 4-byte units
const unsigned kZfBlockSizeLog2 = 7;
const unsigned kZfUncompressedSize = 8;
const unsigned kZfSize = 16;

// RRIP 1.09 and 1.10 (dropped in 1.12): RR, the entries a record carries;
// marks Rock Ridge where no ER names it.
constexpr char kSigRr[] = "RR";

// Rock Ridge extension identifiers an ER may carry, and what they name.
struct CRripIdentifier {
  const char *Id;
  const char *Revision;
};
const CRripIdentifier kRripIdentifiers[] = {
    {"RRIP_1991A", "RRIP 1.10"},
    {"IEEE_P1282", "RRIP 1.12"},
    {"IEEE_1282", "RRIP 1.12"},
};

}  // namespace NSusp
}  // namespace NIso
}  // namespace NArchive
