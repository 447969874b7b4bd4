// A read-only view of a part of an open file in the address space, so that
// a reader can look at bytes in place instead of copying them out. A view
// holds its pages in the process only while it is mapped, so a reader that
// moves a few views along a large image keeps little of it resident.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PositionalFile.h"

namespace NPlatform {

class FileView {
 public:
  FileView() = default;
  ~FileView() { Unmap(); }
  FileView(const FileView &) = delete;
  FileView &operator=(const FileView &) = delete;

  // The bytes [offset, offset + length) of the file, which must lie within
  // the size it had when opened; false where the system cannot map them.
  bool Map(const PositionalFile &file, uint64_t offset, size_t length);
  void Unmap();
  // Whether one view can hold all of a file this large and give back the
  // pages it no longer needs (Discard), so that a reader needs no other.
  static bool CanHoldWhole(uint64_t fileSize);
  // Lets the system take back the pages of [data, data + size), a part of
  // a view: the bytes stay readable and come back when looked at.
  static void Discard(const uint8_t *data, size_t size);
  // Asks that the file's bytes read in for [data, data + size) be kept in
  // the system's largest pages, which then map in one step each; a hint.
  static void PreferLargePages(const uint8_t *data, size_t size);
  // The byte at the offset given to Map, or null.
  const uint8_t *Data() const { return _data; }
  size_t Size() const { return _size; }

 private:
  const uint8_t *_data = nullptr;
  size_t _size = 0;
  void *_base = nullptr;  // where the mapping begins, at or below _data
  size_t _mapped = 0;
};

}  // namespace NPlatform
