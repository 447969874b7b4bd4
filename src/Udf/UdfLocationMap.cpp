/*
 * Splits each key into a page number and a slot, where a presence bit tells whether the value
 * counts. FindOrSet keeps an existing value and Set replaces it; both send keys from _numBlocks up
 * to _beyond and raise _count only for new keys.
 */
#include "UdfLocationMap.h"

namespace NArchive {
namespace NUdf {

CLocationMap::CPage &CLocationMap::PageOf(UInt32 key) {
  const unsigned index = key >> kPageLog;
  // Sized once, by the first key below _numBlocks: 2500 blocks give (2500 + 1023) >> 10 = 3 pages.
  if (_pages.IsEmpty()) {
    // The page table covers the range, never more: its size is bounded by
    // the image.
    const unsigned count = (unsigned)(((UInt64)_numBlocks + kPageEntries - 1) >> kPageLog);
    _pages.Reserve(count);
    for (unsigned i = 0; i < count; i++)
      _pages.Add(nullptr);
  }
  CPage *&page = _pages[index];
  // The new page is zeroed, so none of its slots reads as present.
  if (!page)
    page = new CPage();
  return *page;
}

bool CLocationMap::FindOrSet(UInt32 key, UInt32 value, UInt32 &found) {
  if (key >= _numBlocks) {
    const bool present = _beyond.FindOrSet(key, value, found);
    _count += present ? 0 : 1;
    return present;
  }
  CPage &page = PageOf(key);
  const UInt32 slot = key & (kPageEntries - 1);
  // Key 1060 is slot 36 of page 1: bit 4 of Present[1].
  const UInt32 bit = (UInt32)1 << (slot & 31);
  if (page.Present[slot >> 5] & bit) {
    found = page.Values[slot];
    return true;
  }
  page.Present[slot >> 5] |= bit;
  page.Values[slot] = value;
  _count++;
  return false;
}

bool CLocationMap::Set(UInt32 key, UInt32 value) {
  if (key >= _numBlocks) {
    const bool present = _beyond.Set(key, value);
    _count += present ? 0 : 1;
    return present;
  }
  CPage &page = PageOf(key);
  const UInt32 slot = key & (kPageEntries - 1);
  const UInt32 bit = (UInt32)1 << (slot & 31);
  // Read before the bit is set, or every key would seem present.
  const bool present = (page.Present[slot >> 5] & bit) != 0;
  page.Present[slot >> 5] |= bit;
  page.Values[slot] = value;
  _count += present ? 0 : 1;
  return present;
}

void CLocationMap::Clear() {
  for (CPage *page : _pages)
    delete page;
  // Emptied, so that the next PageOf sizes the table anew; _numBlocks stays.
  _pages.ClearAndFree();
  _beyond.Nodes.ClearAndFree();
  _count = 0;
}

}  // namespace NUdf
}  // namespace NArchive
