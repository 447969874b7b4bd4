// What the platform's binary interface fixes for the layers above: the type
// of a result code, the calling convention of the stream interfaces'
// methods, and how an exported function is made visible.
#pragma once

#include <cstdint>

namespace NPlatform {

#ifdef _WIN32
typedef long ResultCode;  // HRESULT as the platform headers have it
#else
typedef int32_t ResultCode;
#endif

}  // namespace NPlatform

// Interface methods: the callee cleans the stack on 32-bit Windows.
#if defined(_WIN32) && defined(__i386__)
#define STDMETHODCALLTYPE_ __stdcall
#else
#define STDMETHODCALLTYPE_
#endif

// On Windows the .def file names the exports; elsewhere everything is built
// hidden and the exports alone are made visible.
#if defined(__GNUC__) && !defined(_WIN32)
#define DVD_EXPORT __attribute__((visibility("default")))
#else
#define DVD_EXPORT
#endif
