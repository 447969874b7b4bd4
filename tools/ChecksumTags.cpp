/*
 * Checks an image against the MD5s recorded inside it. CheckIsoMd5Tag hashes the image from its
 * start with the tag's own field blanked, and compares one digest. CheckXorrisoTags searches the
 * blocks after each session's start for a first tag and follows the chain from there, with ReadTag
 * parsing a block and CheckTag verifying what it says. ImageMd5 does the reading of covered data
 * for both. In the result, found tells whether there was a tag at all and ok whether everything
 * held, so a caller needs both.
 */
#include "ChecksumTags.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ChecksumList.h"
#include "ChecksumTagLayout.h"
#include "Md5.h"

namespace {

// The MD5 of [offset, offset + size) of the image; false when the image
// ends before or cannot be read there. blank, where given, is a range of
// the image taken as spaces.
bool ImageMd5(const disc::Disc &disc, uint64_t offset, uint64_t size, uint64_t blankAt, uint64_t blankSize,
              const ReadProgress &progress, std::string &hex) {
  constexpr size_t kChunk = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  Md5 md5;
  while (size > 0) {
    const size_t want = size < kChunk ? (size_t)size : kChunk;
    const int64_t got = disc.ReadImage(offset, buffer.get(), want);
    if (got <= 0)
      return false;
    // Spaces over the part of the blank range this piece holds.
    const uint64_t from = std::max(offset, blankAt), to = std::min(offset + (uint64_t)got, blankAt + blankSize);
    // For the isomd5sum field at byte 33651 (16 * 2048 + 883), a first piece of 1048576 bytes gets
    // spaces from 33651 up to 34163. With blankAt and blankSize both 0, to is 0 and nothing is
    // overwritten.
    if (from < to)
      std::memset(buffer.get() + (from - offset), ' ', (size_t)(to - from));
    md5.Add(buffer.get(), (size_t)got);
    if (progress)
      progress((uint64_t)got);
    // Moves on by what was read, not by what was asked for, so a short read only costs another
    // turn of the loop.
    offset += (uint64_t)got;
    size -= (uint64_t)got;
  }
  hex = md5.HexDigest();
  return true;
}

// The value after key in text, up to the first character not in allowed.
std::string ValueAfter(const std::string &text, const char *key, const char *allowed) {
  // The first occurrence counts. A missing key and a key without a value both give an empty
  // string, so a caller that must tell them apart has to look for the key itself.
  const size_t at = text.find(key);
  if (at == std::string::npos)
    return std::string();
  const size_t start = at + std::strlen(key);
  const size_t end = text.find_first_not_of(allowed, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

const char kDigits[] = "0123456789";
const char kHex[] = "0123456789abcdefABCDEF";

bool ParseNumber(const std::string &text, uint64_t &value) {
  // Block numbers of a disc fit in 32 bits; longer digit runs are no tag.
  if (text.empty() || text.size() > 10)
    return false;
  // stoull throws on text without a leading number or on one too large. The length test rules out
  // the second, and callers rule out the first by passing only what ValueAfter cut with kDigits.
  value = std::stoull(text);
  return true;
}

struct XorrisoTag {
  std::string kind;  // "sb", "tree", "rlsb32", "" for the session's
  std::string line;
  uint64_t pos = 0, rangeStart = 0, rangeSize = 0, next = 0, sessionStart = 0;
  bool hasNext = false, hasSessionStart = false;
  std::string md5, self;
};

// The tag a block holds, if it holds one.
bool ReadTag(const disc::Disc &disc, uint64_t block, XorrisoTag &tag) {
  char bytes[kBlockSize];
  if (disc.ReadImage(block * kBlockSize, bytes, sizeof bytes) != (int64_t)sizeof bytes)
    return false;
  if (std::memcmp(bytes, kTagPrefix, sizeof kTagPrefix - 1) != 0)
    return false;
  // The line has to end within its block; a prefix with no newline after it is taken as no tag.
  const void *newline = std::memchr(bytes, '\n', sizeof bytes);
  if (!newline)
    return false;
  tag.line.assign(bytes, (const char *)newline - bytes);
  // "libisofs_checksum_tag_v1" is the session's; the others name their kind
  // between the two: "libisofs_sb_checksum_tag_v1".
  const std::string rest = tag.line.substr(sizeof kTagPrefix - 1);
  const std::string suffix = kTagSuffix;
  // Compares with the suffix less its leading underscore, which the session's tag lacks. For
  // "libisofs_sb_checksum_tag_v1" this fails, the full suffix is then found at 2 in rest, and kind
  // becomes "sb".
  if (rest.compare(0, suffix.size() - 1, suffix, 1, std::string::npos) == 0) {
    tag.kind.clear();
  } else {
    const size_t at = rest.find(suffix);
    if (at == std::string::npos || at == 0)
      return false;
    tag.kind = rest.substr(0, at);
  }
  // The space that starts each key makes it match a whole field name only, not the end of a longer
  // one.
  tag.md5 = LowerHex(ValueAfter(tag.line, " md5=", kHex));
  tag.self = LowerHex(ValueAfter(tag.line, " self=", kHex));
  // These two fields are optional. The flags are set anew on each call, so a tag reused along a
  // chain does not keep the previous one's next.
  tag.hasNext = ParseNumber(ValueAfter(tag.line, " next=", kDigits), tag.next);
  tag.hasSessionStart = ParseNumber(ValueAfter(tag.line, " session_start=", kDigits), tag.sessionStart);
  return ParseNumber(ValueAfter(tag.line, " pos=", kDigits), tag.pos) &&
         ParseNumber(ValueAfter(tag.line, " range_start=", kDigits), tag.rangeStart) &&
         ParseNumber(ValueAfter(tag.line, " range_size=", kDigits), tag.rangeSize) && tag.md5.size() == 32 &&
         tag.self.size() == 32;
}

std::string TagName(const XorrisoTag &tag) {
  if (tag.kind == "sb")
    return "superblock tag";
  if (tag.kind.empty())
    return "session tag";
  return tag.kind + " tag";
}

// One tag: where it says it stands, its own line and the blocks it covers.
void CheckTag(const disc::Disc &disc, uint64_t block, const XorrisoTag &tag, const ReadProgress &progress,
              TagCheck &check) {
  const std::string name = TagName(tag) + " at block " + std::to_string(block);
  // Tested first, as a tag that stands elsewhere than it says is reported for that alone and its
  // range is not read.
  if (tag.pos != block) {
    check.problems.push_back(name + ": says it stands at block " + std::to_string(tag.pos));
    return;
  }
  Md5 self;
  // ReadTag accepts a line only with a self value of 32 digits, so " self=" is sure to be found
  // here.
  const size_t selfAt = tag.line.find(" self=");
  self.Add(tag.line.data(), selfAt);
  if (self.HexDigest() != tag.self) {
    check.problems.push_back(name + ": the tag itself is damaged");
    return;
  }
  const uint64_t blocks = disc.ImageSize() / kBlockSize;
  const std::string range =
      "blocks " + std::to_string(tag.rangeStart) + "-" + std::to_string(tag.rangeStart + tag.rangeSize - 1);
  std::string md5;
  // The size is compared with what is left after the start, so that no sum has to be formed: with
  // 1000 blocks, a range of 20 from 990 on fails because 20 is more than 10.
  if (tag.rangeStart > blocks || tag.rangeSize > blocks - tag.rangeStart ||
      !ImageMd5(disc, tag.rangeStart * kBlockSize, tag.rangeSize * kBlockSize, 0, 0, progress, md5)) {
    check.problems.push_back(name + ": " + range + " lie beyond the image's end");
    return;
  }
  if (md5 != tag.md5)
    check.problems.push_back(name + ": " + range + " do not match their MD5");
}

}  // namespace

TagCheck CheckIsoMd5Tag(const disc::Disc &disc, const ReadProgress &progress) {
  TagCheck check;
  char field[kApplicationUseSize + 1] = {0};
  const uint64_t fieldAt = kPrimaryDescriptorBlock * kBlockSize + kApplicationUseOffset;
  if (disc.ReadImage(fieldAt, field, kApplicationUseSize) != (int64_t)kApplicationUseSize)
    return check;
  const std::string text(field, kApplicationUseSize);
  const std::string expected = ValueAfter(text, kIsoMd5Key, kHex);
  // The key decides whether there is a tag, not its value: a key with no digits after it is a
  // damaged tag rather than none.
  if (text.find(kIsoMd5Key) == std::string::npos)
    return check;
  check.found = true;
  uint64_t skip = 0;
  const std::string skipText = ValueAfter(text, kIsoMd5SkipKey, kDigits);
  // A tag without a skip count leaves nothing out, and skip stays 0; a count too long for
  // ParseNumber makes the tag damaged.
  if (expected.size() != 32 || (!skipText.empty() && !ParseNumber(skipText, skip))) {
    check.summary = "the tag in the primary descriptor is damaged";
    return check;
  }
  const uint64_t size = disc.ImageSize();
  if (skip * kBlockSize > size) {
    check.summary = "the tag leaves out more blocks than the image has";
    return check;
  }
  // With 1000 blocks and a skip of 15, the MD5 is of the first 985 blocks, 2017280 bytes. The test
  // above keeps this from wrapping.
  const uint64_t covered = size - skip * kBlockSize;
  std::string md5;
  if (!ImageMd5(disc, 0, covered, fieldAt, kApplicationUseSize, progress, md5)) {
    check.summary = "the image cannot be read in full";
    return check;
  }
  check.ok = md5 == LowerHex(expected);
  check.summary = check.ok ? "the image matches the MD5 in its primary descriptor"
                           : "the image's MD5 is " + md5 + ", its primary descriptor says " + expected;
  return check;
}

TagCheck CheckXorrisoTags(const disc::Disc &disc, const ReadProgress &progress) {
  TagCheck check;
  const uint64_t blocks = disc.ImageSize() / kBlockSize;
  // Each session's chain starts at a superblock tag after its descriptors;
  // a relocated superblock's tag says where the session starts.
  std::vector<uint64_t> sessionStarts = {0};
  unsigned checked = 0;
  // The list grows while it is walked, hence the index. Only starts later than the current one are
  // added, and the limit bounds the sessions visited.
  for (size_t s = 0; s < sessionStarts.size() && s < kTagChainLimit; s++) {
    const uint64_t start = sessionStarts[s];
    for (uint64_t block = start + kPrimaryDescriptorBlock; block < start + kTagSearchBlocks && block < blocks;
         block++) {
      XorrisoTag tag;
      if (!ReadTag(disc, block, tag))
        continue;
      uint64_t at = block;
      // A tag that fails its check does not end the chain, so one run can report several problems;
      // the hop limit bounds the work.
      for (unsigned hop = 0; hop < kTagChainLimit; hop++) {
        check.found = true;
        CheckTag(disc, at, tag, progress, check);
        checked++;
        if (tag.hasSessionStart && tag.sessionStart > start && tag.sessionStart < blocks)
          sessionStarts.push_back(tag.sessionStart);
        // Tags run forward; one that points back or nowhere ends the chain.
        if (!tag.hasNext || tag.next <= at || tag.next >= blocks)
          break;
        at = tag.next;
        if (!ReadTag(disc, at, tag)) {
          check.problems.push_back("the tag at block " + std::to_string(at) + " that the chain names is missing");
          break;
        }
      }
      // Only the first tag found in the search window starts a chain; the others are reached
      // through next.
      break;
    }
  }
  // With no tag in the image there are no problems either, so found has to be part of the test.
  check.ok = check.found && check.problems.empty();
  check.summary = check.ok ? std::to_string(checked) + " tags match the blocks they cover"
                           : std::to_string(check.problems.size()) + " of " + std::to_string(checked) +
                                 " tags do not hold";
  return check;
}
