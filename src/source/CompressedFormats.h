// The openers of each compressed format, which Decompressed() picks by
// the file's magic bytes. Each refuses with a one-line reason, before
// allocating anything a header or index asks for beyond what the file's
// size bounds. xz, zstd and bzip2 are there where their library is built
// in (DVD_HAVE_LZMA, DVD_HAVE_ZSTD, DVD_HAVE_BZ2).
#pragma once

#include <memory>
#include <string>

#include "Decompress.h"
#include "ImageSource.h"

namespace source {

using Opened = std::shared_ptr<const ImageSource>;

Opened OpenCso(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
               const DecodeLimits &limits);
Opened OpenGzip(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
                const DecodeLimits &limits);
Opened OpenXz(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
              const DecodeLimits &limits);
Opened OpenZstd(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
                const DecodeLimits &limits);
Opened OpenBzip2(std::shared_ptr<const ImageSource> file, std::string *reason, const PassProgress &progress,
                 const DecodeLimits &limits);

}  // namespace source
