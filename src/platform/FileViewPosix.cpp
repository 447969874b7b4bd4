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

bool FileView::CanHoldWhole(uint64_t fileSize) {
  // A 32-bit process has no room for images; a 64-bit one has 47 bits of
  // addresses, of which an image may take half.
  return sizeof(void *) >= 8 && fileSize < ((uint64_t)1 << 46);
}

namespace {

// Whole pages, as the system takes them: the view maps whole pages too.
void AdviseWholePages(const uint8_t *data, size_t size, int advice) {
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  const uintptr_t begin = (uintptr_t)data & ~(page - 1);
  const uintptr_t end = ((uintptr_t)data + size + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void *>(begin), end - begin, advice);
}

}  // namespace

void FileView::Discard(const uint8_t *data, size_t size) { AdviseWholePages(data, size, MADV_DONTNEED); }

void FileView::PreferLargePages(const uint8_t *data, size_t size) {
#ifdef MADV_HUGEPAGE
  AdviseWholePages(data, size, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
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
