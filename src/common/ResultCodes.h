// Result codes and fixed-width names shared by every layer.
#pragma once

#include <cstdint>

#include "../platform/Abi.h"

typedef NPlatform::ResultCode HRESULT;
typedef uint8_t Byte;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef int32_t Int32;
typedef uint64_t UInt64;
typedef int64_t Int64;

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002)
#endif
#ifndef STG_E_INVALIDFUNCTION
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
#endif

// The platform's rule for turning a Win32 error code into an HRESULT.
inline HRESULT HResultFromWin32(UInt32 code) {
  return (Int32)code <= 0 ? (HRESULT)code : (HRESULT)((code & 0x0000FFFF) | 0x80070000u);
}

// Hands any result but S_OK back to the caller.
#define RETURN_IF_NOT_OK(x)        \
  {                                \
    const HRESULT result_ = (x);   \
    if (result_ != S_OK)           \
      return result_;              \
  }
