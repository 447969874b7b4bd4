// The ISO adapter's names of entries as the host sees them, and its lookup
// of a child by name through a directory handle's cache.
#pragma once

#include <string_view>

#include "../Handles.h"
#include "../../common/Strings.h"
#include "../../Iso/IsoRecords.h"

namespace NArchive {
namespace NIso {

class CVolumeReader;

// The version suffix GetChild drops from file names and OpenFile tries.
const char kVersionSuffix[] = ";1";
const size_t kVersionSuffixSize = 2;

// Joliet names converted to the ANSI code page, else the raw identifier,
// written into out (kNameBufferSize bytes); returns the length.
size_t EntryName(const CVolumeReader &reader, const CDirRecord &entry, char *out);

// Index in dir's children of the last child of the wanted kind whose name
// equals one of the keys, or -1. A miss fills the cache with every child of
// that kind.
Int32 LookupChild(dvd_dir_t &dir, bool wantDir, const std::string_view *keys, unsigned numKeys);

}  // namespace NIso
}  // namespace NArchive
