// An owned byte buffer that knows its size; copying copies the bytes.
#pragma once

#include <cstddef>
#include <cstring>

// Elements are copied with memcpy, so T must be trivially copyable.
template <class T>
class CBuffer {
  T *_items = nullptr;
  size_t _size = 0;

 public:
  CBuffer() = default;
  explicit CBuffer(size_t size) { Alloc(size); }
  // The members already hold null and 0 here, which Alloc needs to find.
  CBuffer(const CBuffer &other) { CopyFrom(other._items, other._size); }
  CBuffer &operator=(const CBuffer &other) {
    if (this != &other)
      CopyFrom(other._items, other._size);
    return *this;
  }
  // The source is left empty, so its destructor deletes null and the storage has one owner.
  CBuffer(CBuffer &&other) noexcept : _items(other._items), _size(other._size) {
    other._items = nullptr;
    other._size = 0;
  }
  CBuffer &operator=(CBuffer &&other) noexcept {
    if (this != &other) {
      Free();
      _items = other._items;
      _size = other._size;
      other._items = nullptr;
      other._size = 0;
    }
    return *this;
  }
  ~CBuffer() { delete[] _items; }

  void Free() {
    delete[] _items;
    _items = nullptr;
    _size = 0;
  }
  // New storage of the given size; contents undefined.
  void Alloc(size_t size) {
    // An equal size keeps the storage and its old contents.
    if (size == _size)
      return;
    // Allocated before the old storage goes, so a throwing new leaves the buffer as it was.
    T *p = size ? new T[size] : nullptr;
    delete[] _items;
    _items = p;
    _size = size;
  }
  // data must not point into this buffer, as Alloc may free it first.
  void CopyFrom(const T *data, size_t size) {
    Alloc(size);
    if (size)
      std::memcpy(_items, data, size * sizeof(T));
  }
  size_t Size() const { return _size; }
  T *Data() { return _items; }
  const T *Data() const { return _items; }
  operator T *() { return _items; }
  operator const T *() const { return _items; }
};

typedef CBuffer<unsigned char> CByteBuffer;
