// Growable arrays. CRecordVector holds plain records by value; CObjectVector
// owns heap-allocated objects so their addresses survive growth.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "ResultCodes.h"

// Integer codes thrown when an array cannot grow.
const int kVectorErrorTooManyItems = 1052353;
const int kVectorErrorSizeOverflow = 1052354;
const int kVectorErrorNoMemory = 1052355;

// Storage shared by all record types: a malloc block and its counts, with _size never above
// _capacity. The destructor frees the block without destroying elements, which is enough because
// CRecordVector admits trivially copyable types alone.
class CBaseRecordVector {
 protected:
  unsigned _capacity = 0;
  unsigned _size = 0;
  size_t _itemSize;
  void *_items = nullptr;

  explicit CBaseRecordVector(size_t itemSize) : _itemSize(itemSize) {}
  ~CBaseRecordVector() { std::free(_items); }

  // Grows by one, then by eight, then by a quarter: 7 gives 8, 8 gives 16, 64 gives 80, 80 gives
  // 100. Small arrays waste little and large ones are not reallocated at each Add.
  static unsigned NextCapacity(unsigned capacity) {
    if (capacity < 8)
      return capacity + 1;
    if (capacity < 64)
      return capacity + 8;
    return capacity + capacity / 4;
  }

  // The count arrives as 64 bits so that the limits are tested before anything is narrowed to
  // unsigned.
  void Reallocate(UInt64 newCapacity) {
    if (newCapacity >= 0x80000000u)
      throw kVectorErrorTooManyItems;
    // For 16-byte records this allows 268435455 items, well before the count limit above.
    if (newCapacity * _itemSize > 0xFFFFFFFFu)
      throw kVectorErrorSizeOverflow;
    // The result goes to a local first: when realloc fails the old block is still valid and still
    // owned by _items, so the array stays usable after the throw.
    void *p = std::realloc(_items, (size_t)newCapacity * _itemSize);
    if (!p && newCapacity != 0)
      throw kVectorErrorNoMemory;
    _items = p;
    _capacity = (unsigned)newCapacity;
  }

  void ReserveOneItem() {
    if (_size == _capacity)
      Reallocate(NextCapacity(_capacity));
  }

 public:
  unsigned Size() const { return _size; }
  bool IsEmpty() const { return _size == 0; }
  unsigned Capacity() const { return _capacity; }
  // Allocates exactly n, without the growth steps, and never shrinks.
  void Reserve(unsigned n) {
    if (n > _capacity)
      Reallocate(n);
  }
};

template <class T>
class CRecordVector : public CBaseRecordVector {
  static_assert(std::is_trivially_copyable<T>::value, "CRecordVector holds plain records");

  T *Items() { return static_cast<T *>(_items); }
  const T *Items() const { return static_cast<const T *>(_items); }

 public:
  CRecordVector() : CBaseRecordVector(sizeof(T)) {}
  // Names the base constructor because the implicit base copy would share _items and free it
  // twice.
  CRecordVector(const CRecordVector &other) : CBaseRecordVector(sizeof(T)) { *this = other; }
  CRecordVector &operator=(const CRecordVector &other) {
    if (this != &other) {
      // Emptied first, so that a throw from Reserve leaves an empty array and not half of an old
      // one.
      _size = 0;
      Reserve(other._size);
      // An empty source may have a null _items, which memcpy must not be given.
      if (other._size)
        std::memcpy(_items, other._items, other._size * sizeof(T));
      _size = other._size;
    }
    return *this;
  }
  CRecordVector(CRecordVector &&other) noexcept : CBaseRecordVector(sizeof(T)) { Swap(other); }
  // The old items pass to other and live until it goes or is reused.
  CRecordVector &operator=(CRecordVector &&other) noexcept {
    Swap(other);
    return *this;
  }
  // _itemSize stays out, being sizeof(T) on both sides.
  void Swap(CRecordVector &other) noexcept {
    std::swap(_capacity, other._capacity);
    std::swap(_size, other._size);
    std::swap(_items, other._items);
  }

  unsigned Add(const T &item) {
    ReserveOneItem();
    Items()[_size] = item;
    return _size++;
  }
  // Keeps the capacity for refilling.
  void Clear() { _size = 0; }
  // Frees the storage as well.
  void ClearAndFree() {
    std::free(_items);
    _items = nullptr;
    _size = _capacity = 0;
  }
  void Delete(unsigned index, unsigned num = 1) {
    if (num == 0 || index >= _size)
      return;
    // Compared by subtraction because index + num could wrap. With 5 items, Delete(3, 10) drops 2
    // and leaves 3.
    if (num > _size - index)
      num = _size - index;
    std::memmove(Items() + index, Items() + index + num, (_size - index - num) * sizeof(T));
    _size -= num;
  }
  T &operator[](unsigned i) { return Items()[i]; }
  const T &operator[](unsigned i) const { return Items()[i]; }
  // Needs a non-empty array: at size 0 the index wraps.
  T &Back() { return Items()[_size - 1]; }
  const T &Back() const { return Items()[_size - 1]; }
  T *begin() { return Items(); }
  T *end() { return Items() + _size; }
  const T *begin() const { return Items(); }
  const T *end() const { return Items() + _size; }
};

template <class T>
class CObjectVector {
  CRecordVector<T *> _v;

 public:
  CObjectVector() = default;
  CObjectVector(const CObjectVector &other) { *this = other; }
  // A deep copy: each object is cloned through T's copy constructor.
  CObjectVector &operator=(const CObjectVector &other) {
    if (this != &other) {
      Clear();
      _v.Reserve(other.Size());
      for (unsigned i = 0; i < other.Size(); i++)
        Add(other[i]);
    }
    return *this;
  }
  CObjectVector(CObjectVector &&other) noexcept { _v.Swap(other._v); }
  CObjectVector &operator=(CObjectVector &&other) noexcept {
    _v.Swap(other._v);
    return *this;
  }
  ~CObjectVector() { Clear(); }

  unsigned Size() const { return _v.Size(); }
  bool IsEmpty() const { return _v.IsEmpty(); }
  void Reserve(unsigned n) { _v.Reserve(n); }

  // Takes ownership of an object already allocated.
  unsigned AddOwned(T *item) {
    try {
      return _v.Add(item);
    } catch (...) {
      // The caller has already given the object up, so a failed growth must delete it here or it
      // leaks.
      delete item;
      throw;
    }
  }
  unsigned Add(const T &item) { return AddOwned(new T(item)); }
  T &AddNew() { return *_v[AddOwned(new T())]; }
  void Delete(unsigned index, unsigned num = 1) {
    if (index >= Size())
      return;
    if (num > Size() - index)
      num = Size() - index;
    // The objects go first, while their pointers are still in place; then the gap is closed.
    for (unsigned i = 0; i < num; i++)
      delete _v[index + i];
    _v.Delete(index, num);
  }
  void Clear() {
    for (unsigned i = 0; i < _v.Size(); i++)
      delete _v[i];
    // Unlike CRecordVector::Clear, this gives back the pointer array too.
    _v.ClearAndFree();
  }
  T &operator[](unsigned i) { return *_v[i]; }
  const T &operator[](unsigned i) const { return *_v[i]; }
  T &Back() { return *_v.Back(); }
  const T &Back() const { return *_v.Back(); }
};
