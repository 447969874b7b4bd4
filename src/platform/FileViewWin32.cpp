/*
 * Maps a range of an open file read-only, starting at an aligned offset at or below the one asked
 * for and pointing the caller past the extra leading bytes. Map first releases any earlier view,
 * so one object holds at most one. The page hints do nothing here.
 */
#include <windows.h>

#include "FileView.h"

namespace NPlatform {

bool FileView::Map(const PositionalFile &file, uint64_t offset, size_t length) {
  Unmap();
  if (!file.IsOpen() || length == 0 || offset > file.Size() || file.Size() - offset < length)
    return false;
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  // A view may only begin at a multiple of this: with 65536, offset 70000 maps from 65536 with a
  // lead of 4464.
  const uint64_t granularity = info.dwAllocationGranularity;
  const uint64_t start = offset - offset % granularity;
  const size_t lead = (size_t)(offset - start);
  const HANDLE mapping = ::CreateFileMappingW(file.Handle(), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping)
    return false;
  void *base = ::MapViewOfFile(mapping, FILE_MAP_READ, (DWORD)(start >> 32), (DWORD)start, lead + length);
  // The view keeps the mapping object alive.
  ::CloseHandle(mapping);
  if (!base)
    return false;
  _base = base;
  _mapped = lead + length;
  _data = static_cast<const uint8_t *>(base) + lead;
  _size = length;
  return true;
}

// A file's view keeps the pages it was shown until it is unmapped.
bool FileView::CanHoldWhole(uint64_t) { return false; }

void FileView::Discard(const uint8_t *, size_t) {}

void FileView::PreferLargePages(const uint8_t *, size_t) {}

void FileView::Unmap() {
  if (_base)
    ::UnmapViewOfFile(_base);
  _base = nullptr;
  _mapped = 0;
  _data = nullptr;
  _size = 0;
}

}  // namespace NPlatform
