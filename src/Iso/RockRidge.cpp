/*
 * Decodes the System Use entries of a directory record into CRockRidgeFields, following the
 * continuation areas they name, and uses the same decoder to tell whether a root record announces
 * SUSP and Rock Ridge. ParseSystemUse sets up one CParser per field; its Run feeds the field, then
 * each continuation area, to Area, which cuts the bytes into entries for Entry to dispatch by
 * signature. Names and link targets may be split over entries and areas, so the parser keeps their
 * state from one to the next. The continuation budget and the time stamp cache belong to the
 * caller and can be shared by many calls. DetectRockRidge checks the SP entry by itself before it
 * runs the parser.
 */
#include "RockRidge.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "../common/ByteOrder.h"
#include "../support/TimeConvert.h"
#include "IsoLayout.h"
#include "IsoRecords.h"
#include "SuspLayout.h"

namespace NArchive {
namespace NIso {

using namespace NSusp;

namespace {

// An entry's two signature letters as one number, so that an entry finds
// its decoder in one switch rather than a compare per kind.
constexpr unsigned SignatureCode(const char *signature) {
  // The Byte casts keep a negative char from spreading its sign bits over the result. "NM" (0x4E,
  // 0x4D) gives 0x4E4D. Being constexpr, the codes can be case labels in Entry, and two kinds with
  // the same letters would not compile.
  return (unsigned)(Byte)signature[0] << 8 | (Byte)signature[1];
}
// Must pack the bytes in the same order as SignatureCode, first letter high, or no case would
// match. Reads two bytes, so the caller checks the size first.
unsigned SignatureOf(const Byte *entry) { return (unsigned)entry[kSignature] << 8 | entry[kSignature + 1]; }

bool IsSignature(const Byte *entry, const char *signature) { return SignatureOf(entry) == SignatureCode(signature); }

// Peers read the little-endian half of SUSP's both-byte-order fields; a
// writer that botched the other half still reads the same here.
UInt32 Both32(const Byte *p) { return GetLe32(p); }

// IsoDateFields has no place for hundredths, so they are added here, after the conversion. A
// hundredth is 10,000,000 ns: 25 gives 250,000,000, and the largest two-digit value, 99, still
// fits a UInt32.
CRrTime FromFileTime(const NPlatform::FileTime &ft, UInt32 hundredths) {
  CRrTime t;
  UInt32 ticks = 0;
  FileTimeToUnix(ft, t.Seconds, ticks);
  t.Recorded = true;
  t.Nanoseconds = ticks * 100 + hundredths * 10000000u;
  return t;
}

// Seven zero bytes mean no date was recorded, and a date that cannot be converted also leaves
// Recorded false.
CRrTime ShortDate(const Byte *p) {
  static const Byte zero[kTfShortSize] = {};
  if (std::memcmp(p, zero, kTfShortSize) == 0)
    return CRrTime();
  // The zone byte is signed and counts quarter hours: 0xFC becomes -4, one hour west of Greenwich.
  // The year is passed as recorded, counted from 1900.
  const IsoDateFields f = WithZoneInRange(
      {p[kSdYear], p[kSdMonth], p[kSdDay], p[kSdHour], p[kSdMinute], p[kSdSecond], (signed char)p[kSdOffset]});
  CRrTime t;
  if (RecordingDateToUnix(f, t.Seconds))
    t.Recorded = true;
  return t;
}

// Converts only when the seven bytes differ from those the slot last saw. The zone byte is among
// them, so equal stamps mean equal times; a stamp that gave no date is remembered as well.
CRrTime ShortDate(const Byte *p, CRrTimeCache::CSlot *cache) {
  static_assert(sizeof cache->Stamp == kTfShortSize, "layout");
  if (!cache)
    return ShortDate(p);
  if (!cache->Valid || std::memcmp(cache->Stamp, p, kTfShortSize) != 0) {
    std::memcpy(cache->Stamp, p, kTfShortSize);
    cache->Time = ShortDate(p);
    cache->Valid = true;
  }
  return cache->Time;
}

// Reads exactly count ASCII digits, with no terminator needed. On false, value holds only the
// digits before the bad byte and must not be used.
bool Digits(const Byte *p, unsigned count, unsigned &value) {
  value = 0;
  for (unsigned i = 0; i < count; i++) {
    if (p[i] < '0' || p[i] > '9')
      return false;
    value = value * 10 + (unsigned)(p[i] - '0');
  }
  return true;
}

// The digit form of a date. Blanks, NULs or other non-digits in any field make the whole stamp
// unrecorded, rather than a date with parts missing.
CRrTime LongDate(const Byte *p) {
  unsigned year, month, day, hour, minute, second, hundredths;
  if (!Digits(p + kLdYear, 4, year) || !Digits(p + kLdMonth, 2, month) || !Digits(p + kLdDay, 2, day) ||
      !Digits(p + kLdHour, 2, hour) || !Digits(p + kLdMinute, 2, minute) ||
      !Digits(p + kLdSecond, 2, second) || !Digits(p + kLdHundredths, 2, hundredths))
    return CRrTime();
  // All zero digits: no date recorded.
  if (year == 0 && month == 0)
    return CRrTime();
  // Here the year is the full number, such as 1999, where ShortDate passes years since 1900; each
  // form needs its own converter.
  const IsoDateFields f = WithZoneInRange({year, month, day, hour, minute, second, (signed char)p[kLdOffset]});
  NPlatform::FileTime ft;
  return ConvertVolumeDate(f, ft) ? FromFileTime(ft, hundredths) : CRrTime();
}

// Where the next area lies, as a CE entry gives it. Present tells a CE with all fields zero from
// no CE at all.
struct CContinuation {
  bool Present = false;
  UInt32 Block = 0, Offset = 0, Length = 0;
};

// Lives for one ParseSystemUse call and holds references to its arguments. The flags at its end
// carry unfinished names and links across entries and areas.
class CParser {
 public:
  CParser(const CReadImageBytes &read, UInt64 imageSize, CSuspBudget &budget, CRrTimeCache *times,
          CRockRidgeFields &out, bool nameInField)
      : read_(read), imageSize_(imageSize), budget_(budget), times_(times), out_(out), nameInField_(nameInField) {}

  // A failure in the field itself is returned before any continuation area is read.
  FailReason Run(const Byte *field, size_t size) {
    CContinuation next;
    const FailReason r = Area(field, size, next);
    // Continuation areas live only while they are decoded.
    nameInField_ = false;
    return r != FailReason::None || !next.Present ? r : Continue(next);
  }

 private:
  // The areas that CE entries chain to. Mostly one, within a block: held
  // on the stack, and the starts seen kept in a few slots before a set.
  FailReason Continue(CContinuation next) {
    Byte local[NLayout::kBlockSize];
    std::vector<Byte> large;
    UInt64 seen[4];
    unsigned seenCount = 0;
    std::set<UInt64> more;
    FailReason r = FailReason::None;
    while (r == FailReason::None && next.Present) {
      // The byte position identifies an area, since several areas can lie in one block at
      // different offsets. The product is taken in 64 bits, where the largest block number and
      // offset cannot overflow.
      const UInt64 start = (UInt64)next.Block * NLayout::kBlockSize + next.Offset;
      // Testing start first keeps the subtraction from wrapping round; adding the length to start
      // is avoided altogether.
      if (start > imageSize_ || next.Length > imageSize_ - start)
        return FailReason::ContinuationOutsideImage;
      if (std::find(seen, seen + seenCount, start) != seen + seenCount)
        return FailReason::ContinuationLoop;
      if (seenCount < sizeof seen / sizeof seen[0])
        seen[seenCount++] = start;
      else if (!more.insert(start).second)
        return FailReason::ContinuationLoop;
      // Areas may overlap while starting at different bytes, which the check of starts does not
      // notice. The budget bounds the total read in that case too, and across records when the
      // caller shares it.
      if (next.Length > budget_.Remaining)
        return FailReason::ContinuationLoop;
      budget_.Remaining -= next.Length;
      Byte *area = local;
      if (next.Length > sizeof local) {
        try {
          large.resize(next.Length);
        } catch (const std::bad_alloc &) {
          return FailReason::OutOfMemory;
        }
        area = large.data();
      }
      // An empty area needs no read; Area then finds no entry in it, so the chain ends there.
      if (next.Length != 0 && !read_(next.Block, next.Offset, next.Length, area))
        return FailReason::ReadError;
      const size_t length = next.Length;
      // Cleared so that Area can tell whether this area has a CE of its own; otherwise the old one
      // would still be present and the new one ignored. The length is saved first for that reason.
      next = CContinuation();
      r = Area(area, length, next);
    }
    return r;
  }

  // One System Use field or continuation area; the first CE in it names
  // the next area.
  FailReason Area(const Byte *p, size_t size, CContinuation &next) {
    // pos never passes size, because an entry longer than the rest is refused below, so size - pos
    // cannot wrap.
    size_t pos = 0;
    // Fewer bytes than a header are padding (SUSP 4.1).
    while (size - pos >= kHeaderSize) {
      const Byte *e = p + pos;
      const unsigned length = e[kLength];
      if (length < kHeaderSize) {
        // Zero bytes to the end are padding too.
        for (size_t i = pos; i < size; i++)
          if (p[i] != 0)
            return FailReason::BadSystemUse;
        return FailReason::None;
      }
      if (length > size - pos)
        return FailReason::BadSystemUse;
      // ST ends this area only. A CE that stood before it is already in next and is still
      // followed.
      if (IsSignature(e, kSigSt))
        return FailReason::None;
      const FailReason r = Entry(e, length, next);
      if (r != FailReason::None)
        return r;
      // The length is at least the header size here, so each round moves forward.
      pos += length;
    }
    return FailReason::None;
  }

  // Each case checks the length before it reads its fields, as Area has only made sure that the
  // header is there and that the entry lies within its area.
  FailReason Entry(const Byte *e, unsigned length, CContinuation &next) {
    switch (SignatureOf(e)) {
      case SignatureCode(kSigNm):
        return Name(e, length);
      case SignatureCode(kSigTf):
        return Times(e, length);
      case SignatureCode(kSigPx):
        if (length < kPxSizeRrip110)
          return FailReason::BadSystemUse;
        out_.HasRripEntry = out_.HasPosix = true;
        out_.Mode = Both32(e + kPxMode);
        out_.Links = Both32(e + kPxLinks);
        out_.Uid = Both32(e + kPxUid);
        out_.Gid = Both32(e + kPxGid);
        // The serial number is read only when the entry has room for it: 36 bytes give none, 44
        // give one, and so does any length between the two give none.
        if (length >= kPxSizeRrip112) {
          out_.HasSerial = true;
          out_.Serial = Both32(e + kPxSerial);
        }
        return FailReason::None;
      case SignatureCode(kSigRr):
        out_.HasRripEntry = true;
        return FailReason::None;
      case SignatureCode(kSigSl):
        return Symlink(e, length);
      case SignatureCode(kSigCe):
        if (length < kCeSize)
          return FailReason::BadSystemUse;
        if (!next.Present) {
          next.Present = true;
          next.Block = Both32(e + kCeBlock);
          next.Offset = Both32(e + kCeOffset);
          next.Length = Both32(e + kCeLength);
        }
        return FailReason::None;
      case SignatureCode(kSigEr): {
        if (length < kErText)
          return FailReason::BadSystemUse;
        const unsigned idLength = e[kErIdLength], desLength = e[kErDescriptorLength],
                       srcLength = e[kErSourceLength];
        // The three texts together must fit behind the fixed part. Each length is one byte, so the
        // sum cannot overflow.
        if (kErText + idLength + desLength + srcLength > length)
          return FailReason::BadSystemUse;
        CRockRidgeFields::CExtension x;
        const char *text = (const char *)e + kErText;
        x.Id.assign(text, idLength);
        x.Descriptor.assign(text + idLength, desLength);
        x.Source.assign(text + idLength + desLength, srcLength);
        x.Version = e[kErExtensionVersion];
        out_.Extensions.push_back(x);
        return FailReason::None;
      }
      case SignatureCode(kSigPn):
        if (length < kPnSize)
          return FailReason::BadSystemUse;
        out_.HasRripEntry = out_.HasDevice = true;
        out_.DeviceHigh = Both32(e + kPnHigh);
        out_.DeviceLow = Both32(e + kPnLow);
        if (out_.DeviceHigh == 0) {
          // For a low word of 0x00100803 the major is 8; the minor takes 0x03 from the low byte
          // and 0x100 from the top twelve bits, which gives 0x103, or 259.
          out_.DeviceMajor = (out_.DeviceLow >> 8) & 0xFFF;
          out_.DeviceMinor = (out_.DeviceLow & 0xFF) | ((out_.DeviceLow >> 12) & 0xFFF00);
        } else {
          out_.DeviceMajor = out_.DeviceHigh;
          out_.DeviceMinor = out_.DeviceLow;
        }
        return FailReason::None;
      case SignatureCode(kSigCl):
        if (length < kClSize)
          return FailReason::BadSystemUse;
        out_.HasRripEntry = out_.HasChildLink = true;
        out_.ChildLinkBlock = Both32(e + kClBlock);
        return FailReason::None;
      case SignatureCode(kSigPl):
        if (length < kPlSize)
          return FailReason::BadSystemUse;
        out_.HasRripEntry = out_.HasParentLink = true;
        out_.ParentLinkBlock = Both32(e + kPlBlock);
        return FailReason::None;
      case SignatureCode(kSigRe):
        out_.HasRripEntry = out_.Relocated = true;
        return FailReason::None;
      case SignatureCode(kSigZf):
        if (length < kZfSize)
          return FailReason::BadSystemUse;
        // HasRripEntry is left alone: ZF is not an RRIP entry, and setting it would make a zisofs
        // image without Rock Ridge look like one that has it.
        out_.HasZf = true;
        out_.ZfAlgorithm[0] = (char)e[kZfAlgorithm];
        out_.ZfAlgorithm[1] = (char)e[kZfAlgorithm + 1];
        // A recorded 4 means 16 bytes. The cast comes before the product, which cannot overflow.
        out_.ZfHeaderSize = (UInt32)e[kZfHeaderSize] * 4;
        out_.ZfBlockSizeLog2 = e[kZfBlockSizeLog2];
        out_.ZfUncompressedSize = Both32(e + kZfUncompressedSize);
        return FailReason::None;
      default:
        return FailReason::None;
    }
  }

  // Pieces "long_" with CONTINUE and then "name" give "long_name", also when the second stands in
  // a continuation area.
  FailReason Name(const Byte *e, unsigned length) {
    if (length < kNmContent)
      return FailReason::BadSystemUse;
    out_.HasRripEntry = true;
    // Only pieces that continue a name join it; a second whole name is
    // left out.
    if (out_.HasName && !nameContinues_)
      return FailReason::None;
    const Byte flags = e[kNmFlags];
    out_.HasName = true;
    nameContinues_ = (flags & kNmContinue) != 0;
    out_.NameCurrent = out_.NameCurrent || (flags & kNmCurrent) != 0;
    out_.NameParent = out_.NameParent || (flags & kNmParent) != 0;
    if (!(flags & (kNmCurrent | kNmParent | kNmHost))) {
      const char *text = (const char *)e + kNmContent;
      // A view can only show bytes that lie together in the caller's field. The last piece of a
      // split name finds Name filled and is appended instead, and areas read by Continue are gone
      // once parsing ends.
      if (nameInField_ && !nameContinues_ && out_.Name.empty())
        out_.NameInField = std::string_view(text, length - kNmContent);
      else
        out_.Name.append(text, length - kNmContent);
    }
    return FailReason::None;
  }

  // Root, "usr", "lib" become "/usr/lib": no separator after the root, one before "lib". A
  // relative target starts without one, since target is still empty.
  FailReason Symlink(const Byte *e, unsigned length) {
    if (length < kSlComponents)
      return FailReason::BadSystemUse;
    out_.HasRripEntry = true;
    if (out_.HasSymlink && !linkContinues_)
      return FailReason::None;
    out_.HasSymlink = true;
    linkContinues_ = (e[kSlFlags] & kSlContinue) != 0;
    std::string &target = out_.SymlinkTarget;
    unsigned pos = kSlComponents;
    while (pos < length) {
      // A component record's header and content lie inside the entry.
      if (length - pos < kSlcContent || e[pos + kSlcLength] > length - pos - kSlcContent)
        return FailReason::BadSystemUse;
      const Byte flags = e[pos + kSlcFlags];
      const unsigned contentLength = e[pos + kSlcLength];
      const char *content = (const char *)e + pos + kSlcContent;
      pos += kSlcContent + contentLength;
      // Joined as recorded, nothing folded: a root component is a "/" of
      // its own (a doubled slash where it follows a name), any other is
      // set off by "/" unless it continues the one before or follows a root.
      const bool root = (flags & (kSlcRoot | kSlcVolumeRoot)) != 0;
      if (!componentContinues_ && !target.empty() && !lastWasRoot_)
        target += '/';
      if (root)
        target += '/';
      else if (flags & kSlcCurrent)
        target += '.';
      else if (flags & kSlcParent)
        target += "..";
      else if (!(flags & kSlcHost))
        target.append(content, contentLength);
      lastWasRoot_ = root;
      // Kept in the object, not in a local, because a component may go on in the next SL entry,
      // where its rest must join without a "/".
      componentContinues_ = (flags & kSlcContinue) != 0;
    }
    return FailReason::None;
  }

  // Stamps lie packed, with no gap for absent ones. Short-form flags 0x0E mean Modify at offset 5,
  // Access at 12 and Attributes at 19, so the entry needs at least 26 bytes.
  FailReason Times(const Byte *e, unsigned length) {
    if (length < kTfStamps)
      return FailReason::BadSystemUse;
    out_.HasRripEntry = true;
    const Byte flags = e[kTfFlags];
    const unsigned stampSize = (flags & kTfLongForm) ? kTfLongSize : kTfShortSize;
    static_assert(sizeof(CRrTimeCache::Slots) / sizeof(CRrTimeCache::CSlot) == kTfStampCount, "a slot per place");
    // The order is that of the flag bits, creation in bit 0, and the index also picks the cache
    // slot.
    static CRrTime CRockRidgeFields::*const kPlaces[kTfStampCount] = {
        &CRockRidgeFields::Creation, &CRockRidgeFields::Modify,     &CRockRidgeFields::Access,
        &CRockRidgeFields::Attributes, &CRockRidgeFields::Backup, &CRockRidgeFields::Expiration,
        &CRockRidgeFields::Effective};
    unsigned pos = kTfStamps;
    // Up to the last place present, which is mostly the fourth.
    const unsigned places = flags & ((1u << kTfStampCount) - 1);
    // The mask has removed the long-form bit, which keeps i within kPlaces and Slots.
    for (unsigned i = 0; (places >> i) != 0; i++) {
      if (!(places & (1u << i)))
        continue;
      if (length - pos < stampSize)
        return FailReason::BadSystemUse;
      CRrTimeCache::CSlot *const cache = times_ ? &times_->Slots[i] : nullptr;
      out_.*kPlaces[i] = stampSize == kTfLongSize ? LongDate(e + pos) : ShortDate(e + pos, cache);
      pos += stampSize;
    }
    return FailReason::None;
  }

  const CReadImageBytes &read_;
  const UInt64 imageSize_;
  CSuspBudget &budget_;
  CRrTimeCache *times_;
  CRockRidgeFields &out_;
  // Whether the last NM taken, or the last SL for the next flag, said that more follows. Without
  // it, a further entry of that kind is ignored.
  bool nameContinues_ = false;
  bool linkContinues_ = false;
  bool componentContinues_ = false;
  bool lastWasRoot_ = false;
  bool nameInField_;  // a whole name here may stay where it is
};

}  // namespace

// ParseSystemUse does not call this. A caller that reuses an object must do so between records, or
// the HasName left from the last record makes the parser skip the next name.
void CRockRidgeFields::Clear() {
  // Field by field: a record at a time, a new object and its strings cost
  // more than the decoding.
  HasName = NameCurrent = NameParent = false;
  Name.clear();
  // NameText prefers this view to Name, so a stale one would hide the next record's name and might
  // point into a buffer that is gone.
  NameInField = std::string_view();
  HasSymlink = false;
  SymlinkTarget.clear();
  HasPosix = HasSerial = false;
  Mode = Links = Uid = Gid = Serial = 0;
  HasDevice = false;
  DeviceHigh = DeviceLow = DeviceMajor = DeviceMinor = 0;
  Creation = Modify = Access = Attributes = Backup = Expiration = Effective = CRrTime();
  HasChildLink = HasParentLink = Relocated = false;
  ChildLinkBlock = ParentLinkBlock = 0;
  HasZf = false;
  ZfAlgorithm[0] = ZfAlgorithm[1] = ZfAlgorithm[2] = 0;
  ZfHeaderSize = 0;
  ZfBlockSizeLog2 = 0;
  ZfUncompressedSize = 0;
  Extensions.clear();
  HasRripEntry = false;
}

FailReason ParseSystemUse(const Byte *field, size_t size, const CReadImageBytes &read, UInt64 imageSize,
                          CRockRidgeFields &out, CSuspBudget *budget, CRrTimeCache *times, bool nameInField) {
  // Without a shared budget, this one call may read as many continuation bytes as the image has.
  // It is declared before the parser, which keeps a reference to it.
  CSuspBudget own;
  own.Remaining = imageSize;
  CParser parser(read, imageSize, budget ? *budget : own, times, out, nameInField);
  try {
    return parser.Run(field, size);
  } catch (const std::bad_alloc &) {
    // Strings, the extension list and the set of starts can all run out of memory; it is reported
    // as a result, so callers need not catch it.
    return FailReason::OutOfMemory;
  }
}

FailReason DetectRockRidge(const Byte *rootSelfField, size_t size, const CReadImageBytes &read,
                           UInt64 imageSize, CRockRidgeDetection &out) {
  out = CRockRidgeDetection();
  const Byte *e = rootSelfField;
  // SP stands first, whole, with its check bytes.
  if (size < kSpSize || !IsSignature(e, kSigSp) || e[kLength] < kSpSize || e[kSpCheck] != kSpCheckByte1 ||
      e[kSpCheck + 1] != kSpCheckByte2)
    return FailReason::None;
  out.Susp = true;
  // Only reported here. The root's own field is parsed whole below; the caller applies the skip to
  // other fields.
  out.SkipLength = e[kSpSkip];
  CRockRidgeFields fields;
  // The result is held back until the end, so that entries decoded before a failure still count
  // for the detection.
  const FailReason r = ParseSystemUse(rootSelfField, size, read, imageSize, fields);
  // An empty ExtensionId means nothing has matched yet, so the first ER with a known identifier
  // wins: IEEE_P1282 gives "RRIP 1.12", and a later RRIP_1991A changes nothing.
  for (const CRockRidgeFields::CExtension &x : fields.Extensions)
    for (const CRripIdentifier &id : kRripIdentifiers)
      if (out.ExtensionId.empty() && x.Id == id.Id) {
        out.ExtensionId = x.Id;
        out.Revision = id.Revision;
      }
  out.RockRidge = !out.ExtensionId.empty() || fields.HasRripEntry;
  if (out.RockRidge && out.Revision.empty())
    out.Revision = "RRIP 1.09";
  return r;
}

}  // namespace NIso
}  // namespace NArchive
