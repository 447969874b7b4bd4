// The ISO 9660 reader on arbitrary bytes, from memory; after a successful
// open, every name of the tree is decoded and the boot image read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Iso/IsoReader.h"
#include "stream/MemoryStream.h"

using namespace NArchive::NIso;

namespace {

void DecodeNames(const CDir &dir, bool joliet, unsigned depth) {
  for (unsigned i = 0; i < dir.Children.Size(); i++) {
    const CDir &child = dir.Children[i];
    (void)(joliet ? child.GetJolietName() : child.GetRawName());
    // The reader bounds the depth; this only keeps a broken bound from
    // overflowing the harness's own stack first.
    if (depth < 4096)
      DecodeNames(child, joliet, depth + 1);
  }
}

void ReadBoot(CVolumeReader &reader) {
  const UInt64 size = reader.GetBootEntryImageSize(0);
  UInt64 reported = 0;
  try {
    reader.ReadBootImage(nullptr, reported);
    if (size > 0 && size <= (8u << 20)) {
      std::vector<Byte> buffer((size_t)size);
      reader.ReadBootImage(buffer.data(), reported);
    }
  } catch (int) {
    // A boot image beyond the end of the image fails here by design.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CMyComPtr<IInStream> stream = new CMemoryInStream(data, size);
  CVolumeReader reader;
  if (reader.Open(stream) != S_OK)
    return 0;
  DecodeNames(reader.RootDir, reader.IsJoliet(), 0);
  ReadBoot(reader);
  return 0;
}
