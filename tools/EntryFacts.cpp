/*
 * Gathers the facts of one entry and renders them as text columns or as a JSON object. FactsOf
 * notes in opened whether a handle could supply size and date, and both renderers check that flag,
 * so an entry that would not open is still listed, with its unknown fields marked.
 */
#include "EntryFacts.h"

#include <cstdio>

#include "DateFormat.h"

EntryFacts FactsOf(const ChildInfo &info, const Dir *dir, const File *file) {
  EntryFacts facts;
  facts.name = info.name;
  facts.isDir = info.isDir;
  facts.hidden = info.hidden;
  // Either pointer may be null or its handle unopened; then opened stays false and the default
  // size and date mean nothing.
  if (dir && *dir) {
    facts.opened = true;
    facts.date = dir->Date();
  } else if (file && *file) {
    facts.opened = true;
    facts.size = file->Size();
    facts.date = file->Date();
  }
  return facts;
}

EntryFacts FactsOf(const WalkEntry &entry) { return FactsOf(*entry.info, entry.dir, entry.file); }

std::string LongColumns(const EntryFacts &facts) {
  char size[32];
  if (facts.isDir)
    std::snprintf(size, sizeof size, "-");
  else if (facts.opened)
    std::snprintf(size, sizeof size, "%lld", facts.size);
  else
    std::snprintf(size, sizeof size, "?");
  const std::string date = facts.opened ? FormatDate(facts.date) : "?";
  char line[96];
  // 19 is the width of a full date and time, so names line up even after - or ?.
  std::snprintf(line, sizeof line, "%c%c %12s %-19s ", facts.isDir ? 'd' : '-', facts.hidden ? 'h' : '-', size,
                date.c_str());
  return line;
}

std::string ShownName(const EntryFacts &facts) { return facts.isDir ? facts.name + "/" : facts.name; }

void WriteJsonEntry(JsonWriter &json, const EntryFacts &facts, const std::string *path) {
  json.BeginObject();
  if (path) {
    json.Key("path");
    json.String(*path);
  }
  json.Key("name");
  json.String(facts.name);
  json.Key("type");
  json.String(facts.isDir ? "directory" : "file");
  json.Key("hidden");
  json.Bool(facts.hidden);
  // A file of unknown size gets null, while a directory has no size key at all.
  if (!facts.isDir) {
    json.Key("size");
    if (facts.opened)
      json.Number(facts.size);
    else
      json.Null();
  }
  json.Key("date");
  if (facts.opened && HasDate(facts.date))
    json.String(FormatIsoDate(facts.date));
  else
    json.Null();
  json.EndObject();
}
