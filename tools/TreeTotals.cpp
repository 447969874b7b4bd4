/*
 * Counts directories, files and bytes as WalkTree visits them; what will not open or list is
 * reported and sets failed.
 */
#include "TreeTotals.h"

#include "Report.h"

bool TreeTotals::Enter(WalkEntry &entry) {
  // One of dir and file must be set.
  const bool opened = entry.dir ? bool(*entry.dir) : bool(*entry.file);
  if (!opened) {
    ReportError("the image will not open " + Quoted(base_ + entry.path));
    failed = true;
  }
  if (entry.info->isDir) {
    directories++;
  } else {
    files++;
    // Entries that will not open still count, but add no size.
    if (opened && entry.file->Size() > 0)
      totalSize += (unsigned long long)entry.file->Size();
  }
  return true;
}

void TreeTotals::Unlisted(const std::string &dirPath, int index) {
  ReportError("entry " + std::to_string(index) + " of " + Quoted(base_ + dirPath) + " cannot be listed");
  failed = true;
}
