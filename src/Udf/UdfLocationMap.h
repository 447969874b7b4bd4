// Which blocks of a partition's space were read, and what came of each: a
// table indexed by block number, made of pages allocated as blocks are
// filed, so that filing and finding cost one step however many entries a
// volume holds, and neighbouring entries share a page. The table covers the
// blocks the image can hold; a key beyond them, which only a damaged entry
// names, goes to a trie instead.
#pragma once

#include "../common/ResultCodes.h"
#include "../common/Vectors.h"
#include "Map32.h"

namespace NArchive {
namespace NUdf {

class CLocationMap {
 public:
  CLocationMap() = default;
  CLocationMap(const CLocationMap &) = delete;
  CLocationMap &operator=(const CLocationMap &) = delete;
  ~CLocationMap() { Clear(); }

  // Keys below numBlocks go to the table; the map must be empty.
  void SetRange(UInt32 numBlocks) { _numBlocks = numBlocks; }
  // True (found given its value, the map unchanged) when the key was there;
  // otherwise the value is filed under it.
  bool FindOrSet(UInt32 key, UInt32 value, UInt32 &found);
  // True when the key was there (its value replaced), false when inserted.
  bool Set(UInt32 key, UInt32 value);
  void Clear();
  // How many keys are filed.
  UInt32 Count() const { return _count; }

 private:
  static const unsigned kPageLog = 10;
  static const UInt32 kPageEntries = (UInt32)1 << kPageLog;
  struct CPage {
    UInt32 Values[kPageEntries];
    UInt32 Present[kPageEntries / 32];
  };

  UInt32 _numBlocks = 0;
  UInt32 _count = 0;
  CRecordVector<CPage *> _pages;  // by key >> kPageLog; null until a key of the page is filed
  CMap32 _beyond;

  // The page of a key below _numBlocks, made when missing.
  CPage &PageOf(UInt32 key);
};

}  // namespace NUdf
}  // namespace NArchive
