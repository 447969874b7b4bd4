// Picks a compressed image's format by its first bytes; anything else is
// served as it is.
#include "Decompress.h"

#include <cstring>

#include "../common/ByteOrder.h"
#include "CompressedFormats.h"
#include "CompressedLayout.h"

namespace source {

namespace {

enum class Format { Plain, Cso, Gzip, Xz, Zstd, Bzip2 };

Format Sniff(const ImageSource &file) {
  Byte m[8] = {};
  const int64_t n = file.ReadAt(0, m, sizeof m);
  // Fewer than four bytes match no format. The xz test below needs six and checks for them itself.
  if (n < 4)
    return Format::Plain;
  if (std::memcmp(m, layout::cso::kMagicCso, 4) == 0 || std::memcmp(m, layout::cso::kMagicZso, 4) == 0)
    return Format::Cso;
  if (m[0] == layout::gzip::kId1 && m[1] == layout::gzip::kId2 && m[layout::gzip::kMethod] == layout::gzip::kMethodDeflate)
    return Format::Gzip;
  if (n >= 6 && std::memcmp(m, layout::xz::kHeaderMagic, 6) == 0)
    return Format::Xz;
  // A skippable frame first is how the seekable format may start too.
  const UInt32 word = GetLe32(m);
  // The mask drops the low bits in which the magics of skippable frames differ, so each of them is
  // taken.
  if (word == layout::zstd::kFrameMagic || (word & layout::zstd::kSkippableMask) == layout::zstd::kSkippableMagic)
    return Format::Zstd;
  // The fourth byte is the block size digit: BZh9 passes, BZh0 is served as plain.
  if (std::memcmp(m, layout::bzip2::kStreamMagic, 3) == 0 && m[3] >= '1' && m[3] <= '9')
    return Format::Bzip2;
  return Format::Plain;
}

}  // namespace

std::shared_ptr<const ImageSource> Decompressed(std::shared_ptr<const ImageSource> file, std::string *reason,
                                                const PassProgress &progress, const DecodeLimits &limits) {
  std::string why;
  Opened opened;
  switch (Sniff(*file)) {
    case Format::Plain:
      // The caller gets back the very object it passed in, with *reason untouched.
      return file;
    case Format::Cso:
      // Sniff has finished with the reference by now, so the pointer can be handed over.
      opened = OpenCso(std::move(file), &why, progress, limits);
      break;
    case Format::Gzip:
      opened = OpenGzip(std::move(file), &why, progress, limits);
      break;
    case Format::Xz:
#ifdef DVD_HAVE_LZMA
      opened = OpenXz(std::move(file), &why, progress, limits);
#else
      // With the decoder not built in, opened stays null and this text reaches the caller as the
      // reason, rather than the compressed bytes being served as if plain.
      why = "xz: not in this build";
#endif
      break;
    case Format::Zstd:
#ifdef DVD_HAVE_ZSTD
      opened = OpenZstd(std::move(file), &why, progress, limits);
#else
      why = "zstd: not in this build";
#endif
      break;
    case Format::Bzip2:
#ifdef DVD_HAVE_BZ2
      opened = OpenBzip2(std::move(file), &why, progress, limits);
#else
      why = "bzip2: not in this build";
#endif
      break;
  }
  // A caller may pass no reason at all; on success a given one keeps its old content.
  if (!opened && reason)
    *reason = why;
  return opened;
}

}  // namespace source
