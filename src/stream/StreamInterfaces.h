// COM-style stream interfaces. Methods use the platform's interface calling
// convention (callee cleans on 32-bit Windows).
#pragma once

#include <cstring>

#include "../common/ResultCodes.h"

struct GUID_ {
  UInt32 Data1;
  UInt16 Data2, Data3;
  Byte Data4[8];
};

inline bool operator==(const GUID_ &a, const GUID_ &b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

extern const GUID_ IID_IUnknown_;
extern const GUID_ IID_IInStream_;
extern const GUID_ IID_IStreamGetSize_;

// The order of declaration fixes the vtable slots here and in the interfaces derived from it, so a
// method moved or inserted breaks callers built against the old layout.
struct IUnknown_ {
  virtual HRESULT STDMETHODCALLTYPE_ QueryInterface(const GUID_ &iid, void **out) = 0;
  virtual UInt32 STDMETHODCALLTYPE_ AddRef() = 0;
  virtual UInt32 STDMETHODCALLTYPE_ Release() = 0;
};

struct ISequentialInStream : public IUnknown_ {
  virtual HRESULT STDMETHODCALLTYPE_ Read(void *data, UInt32 size, UInt32 *processedSize) = 0;
};

struct IInStream : public ISequentialInStream {
  virtual HRESULT STDMETHODCALLTYPE_ Seek(Int64 offset, UInt32 seekOrigin, UInt64 *newPosition) = 0;
  // Declared after Seek so that the destructor's slots follow those of the interface methods.
  virtual ~IInStream() {}
};

struct IStreamGetSize : public IUnknown_ {
  virtual HRESULT STDMETHODCALLTYPE_ GetSize(UInt64 *size) = 0;
};

// Reference count mix-in.
class CMyUnknownImp {
 public:
  // Starts at zero: the first CRefPtr to take the object brings it to 1.
  UInt32 RefCount = 0;
};

// A counted reference to a stream.
template <class T>
class CRefPtr {
  T *_p = nullptr;

 public:
  CRefPtr() = default;
  CRefPtr(T *p) : _p(p) {
    if (_p)
      _p->AddRef();
  }
  CRefPtr(const CRefPtr &o) : CRefPtr(o._p) {}
  ~CRefPtr() { Release(); }
  // Clears _p before giving up the count, so code run by the object's destruction finds this
  // pointer already null.
  void Release() {
    if (_p) {
      T *p = _p;
      _p = nullptr;
      p->Release();
    }
  }
  // Takes the new count before dropping the old one; assigning the pointer already held would
  // otherwise destroy an object whose last count this is.
  CRefPtr &operator=(T *p) {
    if (p)
      p->AddRef();
    Release();
    _p = p;
    return *this;
  }
  CRefPtr &operator=(const CRefPtr &o) { return *this = o._p; }
  T *operator->() const { return _p; }
  operator T *() const { return _p; }
};
