// The parts of the output tree that are the same on every system.
#include "Output.h"

EntryFacts EntryFacts::Of(const disc::Entry &entry) {
  EntryFacts facts;
  facts.modified = entry.modified;
  facts.accessed = entry.accessed;
  facts.hasMode = entry.hasMode;
  facts.mode = entry.mode & 0777;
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
