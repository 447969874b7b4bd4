// What the listings show of one entry, and the ways they show it.
#pragma once

#include <string>

#include "ImageHandles.h"
#include "JsonWriter.h"
#include "TreeWalk.h"

struct EntryFacts {
  std::string name;
  bool isDir = false;
  bool hidden = false;
  bool opened = false;  // size and date are known
  long long size = 0;   // files only
  FILETIME date{0, 0};
};

EntryFacts FactsOf(const WalkEntry &entry);
EntryFacts FactsOf(const ChildInfo &info, const Dir *dir, const File *file);

// "d-           - 2024-05-01 12:30:45 " and the like: kind, hidden flag,
// size and date, to stand before the name.
std::string LongColumns(const EntryFacts &facts);

// The name, with "/" after a directory.
std::string ShownName(const EntryFacts &facts);

// One JSON object; path is left out when null.
void WriteJsonEntry(JsonWriter &json, const EntryFacts &facts, const std::string *path);
