/*
 * Reads from the root directory's first record whether Rock Ridge is declared, and turns decoded
 * Rock Ridge fields into an entry's attributes. The declaration carries the skip length and the
 * root's own fields to the tree builder, which needs them before it can decode other records. An
 * entry arrives with the kind its directory flag gave, and a name or modification time the fields
 * lack is left for the caller to fill in.
 */
#include "RockRidgeEntry.h"

#include "../Iso/IsoLayout.h"
#include "../common/Utf8.h"

namespace disc {

namespace {

using namespace NArchive::NIso;

// POSIX file type bits as PX records them (RRIP 1.12 4.1.1).
const UInt32 kTypeMask = 0170000;
const UInt32 kTypeDir = 0040000;
const UInt32 kTypeFile = 0100000;
const UInt32 kTypeLink = 0120000;
const UInt32 kTypeBlock = 0060000;
const UInt32 kTypeChar = 0020000;
const UInt32 kTypeFifo = 0010000;
const UInt32 kTypeSocket = 0140000;
const UInt32 kPermissionMask = 07777;

// Without a branch: three of these per record.
Time FromRrTime(const CRrTime &t) {
  Time out;
  out.seconds = t.Recorded ? t.Seconds : 0;
  out.nanoseconds = t.Recorded ? t.Nanoseconds : 0;
  out.valid = t.Recorded;
  return out;
}

// The view promises UTF-8; NM and SL bytes that are not are read as
// Latin-1, as a plain name is.
Text KeepUtf8(TableTree &tree, std::string_view text) {
  return utf8::IsValid(text) ? tree.Keep(text) : tree.Keep(utf8::ValidOrLatin1(text));
}

}  // namespace

RockRidgeDeclaration DeclaredRockRidge(const ImageSource &source, UInt32 rootBlock) {
  RockRidgeDeclaration d;
  Byte block[NLayout::kBlockSize];
  if (!source.ReadExactAt((uint64_t)rootBlock * NLayout::kBlockSize, block, sizeof block))
    return d;
  // The root's first record is its "." entry; its System Use follows the
  // one-byte identifier and no padding byte.
  const unsigned length = block[NLayout::kDrLength];
  const unsigned idLength = block[NLayout::kDrFileIdLength];
  // An even identifier length takes a pad byte, so that the System Use starts at an even offset:
  // 33 + 1 = 34 here, 33 + 2 + 1 = 36 for two bytes.
  const unsigned field = NLayout::kDrFileId + idLength + (idLength % 2 == 0 ? 1 : 0);
  // A record that ends with its identifier has no System Use; stopping here also keeps length -
  // field from wrapping.
  if (length > sizeof block || field >= length)
    return d;
  CReadImageBytes read = [&source](UInt32 b, UInt32 offset, UInt32 n, Byte *out) {
    return source.ReadExactAt((uint64_t)b * NLayout::kBlockSize + offset, out, n);
  };
  CRockRidgeDetection detection;
  d.failure = DetectRockRidge(block + field, length - field, read, source.Size(), detection);
  // A failed detection still counts as declared, so that the builder gives the failure as its
  // reason and not "not declared".
  d.declared = detection.Susp && (detection.RockRidge || d.failure != FailReason::None);
  d.skip = detection.SkipLength;
  d.revision = detection.Revision;
  if (d.declared && d.failure == FailReason::None)
    d.failure = ParseSystemUse(block + field, length - field, read, source.Size(), d.root);
  return d;
}

void ApplyRockRidge(const CRockRidgeFields &f, Entry &e, TableTree &tree) {
  // A name flagged as the current or parent directory is no name to show.
  if (f.HasName && !f.NameCurrent && !f.NameParent)
    e.name = KeepUtf8(tree, f.NameText());
  if (f.HasPosix) {
    // Mode 0100644 gives type 0100000, a file, and permissions 0644.
    switch (f.Mode & kTypeMask) {
      case kTypeDir:
        e.kind = EntryKind::Directory;
        break;
      case kTypeFile:
        e.kind = EntryKind::File;
        break;
      case kTypeLink:
        e.kind = EntryKind::Symlink;
        break;
      case kTypeBlock:
        e.kind = EntryKind::BlockDevice;
        break;
      case kTypeChar:
        e.kind = EntryKind::CharDevice;
        break;
      case kTypeFifo:
        e.kind = EntryKind::Fifo;
        break;
      case kTypeSocket:
        e.kind = EntryKind::Socket;
        break;
      default:
        break;  // the directory flag of the record stands
    }
    e.hasMode = true;
    e.mode = f.Mode & kPermissionMask;
    e.hasOwner = true;
    e.uid = f.Uid;
    e.gid = f.Gid;
    e.links = f.Links;
  }
  if (f.HasSymlink) {
    // The type in PX wins: a link target beside a regular file's mode is dropped.
    if (!f.HasPosix)
      e.kind = EntryKind::Symlink;
    if (e.kind == EntryKind::Symlink)
      e.linkTarget = KeepUtf8(tree, f.SymlinkTarget);
  }
  // Widened before the shift: major 8, minor 1 gives 0x800000001.
  if (f.HasDevice && (e.kind == EntryKind::BlockDevice || e.kind == EntryKind::CharDevice))
    e.device = (uint64_t)f.DeviceMajor << 32 | f.DeviceMinor;
  // Left alone when not recorded, so that the caller's check of valid falls back to the record's
  // date.
  if (f.Modify.Recorded)
    e.modified = FromRrTime(f.Modify);
  e.accessed = FromRrTime(f.Access);
  e.changed = FromRrTime(f.Attributes);
  e.created = FromRrTime(f.Creation);
  if (e.kind != EntryKind::File)
    e.size = 0;
}

}  // namespace disc
