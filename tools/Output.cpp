// The parts of the output tree that are the same on every system.
#include "Output.h"

#include "Permissions.h"

EntryFacts EntryFacts::Of(const disc::Entry &entry, bool special, bool owners) {
  EntryFacts facts;
  facts.modified = entry.modified;
  facts.accessed = entry.accessed;
  facts.hasMode = entry.hasMode;
  facts.mode = PermissionsOf(entry) & (special ? 07777 : 0777);
  facts.hasOwner = owners && entry.hasOwner;
  facts.uid = entry.uid;
  facts.gid = entry.gid;
  return facts;
}

WriteStatus OutDir::WriteWholeFile(const std::string &name, const char *data, size_t size, bool force,
                                   const EntryFacts &facts) {
  OutFile file;
  WriteStatus s = OpenNewFile(name, force, false, facts, file);
  if (s.ok())
    s = file.Write(data, size);
  if (s.ok())
    s = file.Finish(facts);
  return s;
}

bool IsTemporaryName(std::string_view name, unsigned long &pid) {
  // ".dvd-image-" PID "-" N ".part", as TempName makes them.
  const std::string_view head = ".dvd-image-", tail = ".part";
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail)
    return false;
  const std::string_view middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size() || dash > 10)
    return false;
  pid = 0;
  for (size_t i = 0; i < middle.size(); i++) {
    if (i == dash)
      continue;
    if (middle[i] < '0' || middle[i] > '9')
      return false;
    if (i < dash)
      pid = pid * 10 + (unsigned long)(middle[i] - '0');
  }
  return true;
}
