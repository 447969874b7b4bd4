// The parts of OutDir that are the same on every system.
#include "OutputTree.h"

#ifdef _WIN32
#include "TextCodec.h"
#endif

std::atomic<unsigned> OutDir::live_{0};

WriteStatus OutDir::WriteWholeFile(const std::string &name, const char *data, size_t size, bool force,
                              const FILETIME &date) {
  OutFile file;
  WriteStatus s = OpenNewFile(name, force, file);
  if (s.ok())
    s = file.Write(data, size);
  if (s.ok())
    s = file.Finish(date);
  return s;
}

bool OutDir::Claim(const std::string &name) {
#ifdef _WIN32
  // NTFS and FAT compare names without regard to letter case.
  std::wstring wide = AnsiToWide(name);
  CharLowerBuffW(&wide[0], (DWORD)wide.size());
  return claimed_.insert(WideToUtf8(wide)).second;
#else
  return claimed_.insert(name).second;
#endif
}
