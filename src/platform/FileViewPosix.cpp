#include <sys/mman.h>
#include <unistd.h>

#include "FileView.h"

namespace NPlatform {

bool FileView::Map(const PositionalFile &file, uint64_t offset, size_t length) {
  Unmap();
  if (!file.IsOpen() || length == 0 || offset > file.Size() || file.Size() - offset < length)
    return false;
  const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  const uint64_t start = offset - offset % page;
  const size_t lead = (size_t)(offset - start);
  // Pages past the end of the file would fault: the range lies inside it.
  void *base = mmap(nullptr, lead + length, PROT_READ, MAP_SHARED, (int)reinterpret_cast<intptr_t>(file.Handle()),
                    (off_t)start);
  if (base == MAP_FAILED)
    return false;
  _base = base;
  _mapped = lead + length;
  _data = static_cast<const uint8_t *>(base) + lead;
  _size = length;
  return true;
}

void FileView::Unmap() {
  if (_base)
    munmap(_base, _mapped);
  _base = nullptr;
  _mapped = 0;
  _data = nullptr;
  _size = 0;
}

}  // namespace NPlatform
