// Which container a file is (its extension for the text ones, its magic
// or trailer for the binary ones), the control file of a set opened by one
// of its data files, and the one check every layout passes.
#include "ContainerOpen.h"

#include <cstring>

#include "ContainerParsers.h"
#include "ContainerText.h"
#include "LayoutCheck.h"
#include "SetFiles.h"

namespace source {

namespace {

enum class Kind { None, Cue, CloneCd, Alcohol, AlcoholV2, Nero, DiscJuggler, Toc, Chd };

std::string Extension(const std::string &path) {
  const std::string name = NameOf(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : AsciiUpper(name.substr(dot));
}

bool StartsWith(const ImageSource &file, const char *magic) {
  const size_t n = std::strlen(magic);
  char head[32];
  return n <= sizeof head && file.ReadExactAt(0, head, n) && std::memcmp(head, magic, n) == 0;
}

bool EndsWithNeroFooter(const ImageSource &file) {
  char tail[12];
  const uint64_t size = file.Size();
  if (size >= 12 && file.ReadExactAt(size - 12, tail, 12) && std::memcmp(tail, "NER5", 4) == 0)
    return true;
  return size >= 8 && file.ReadExactAt(size - 8, tail, 8) && std::memcmp(tail, "NERO", 4) == 0;
}

bool EndsWithDiscJugglerVersion(const ImageSource &file) {
  uint8_t tail[8];
  const uint64_t size = file.Size();
  if (size < 8 || !file.ReadExactAt(size - 8, tail, 8))
    return false;
  // 0x80000004..6, little-endian (containers.md 6.1).
  return tail[1] == 0 && tail[2] == 0 && tail[3] == 0x80 && tail[0] >= 4 && tail[0] <= 6;
}

Kind KindOf(const std::string &path, const ImageSource &file) {
  const std::string ext = Extension(path);
  if (StartsWith(file, "MComprHD") || ext == ".CHD")
    return Kind::Chd;
  if (StartsWith(file, "MEDIA DESCRIPTOR")) {
    uint8_t major = 0;
    file.ReadExactAt(16, &major, 1);
    return major == 1 ? Kind::Alcohol : Kind::AlcoholV2;
  }
  if (ext == ".MDX")
    return Kind::AlcoholV2;
  if (ext == ".MDS")
    return Kind::Alcohol;
  if (ext == ".CUE")
    return Kind::Cue;
  if (ext == ".CCD")
    return Kind::CloneCd;
  if (ext == ".TOC")
    return Kind::Toc;
  if (ext == ".NRG" || EndsWithNeroFooter(file))
    return Kind::Nero;
  if (ext == ".CDI" || (ext != ".ISO" && EndsWithDiscJugglerVersion(file)))
    return Kind::DiscJuggler;
  return Kind::None;
}

// The control files a data file of a set is found by, in the order tried.
struct Sibling {
  const char *dataExtension;
  const char *controlExtension;
  Kind kind;
};
const Sibling kSiblings[] = {
    {".BIN", ".cue", Kind::Cue},    {".BIN", ".toc", Kind::Toc},      {".IMG", ".ccd", Kind::CloneCd},
    {".IMG", ".cue", Kind::Cue},    {".SUB", ".ccd", Kind::CloneCd},  {".MDF", ".mds", Kind::Alcohol},
    {".RAW", ".cue", Kind::Cue},
};

// A reason quotes names and words of the file it refuses: control bytes
// among them would break its one line.
std::string OneLine(const std::string &reason) {
  std::string line = reason.substr(0, 400);
  for (char &c : line)
    if ((unsigned char)c < 0x20 || c == 0x7F)
      c = '?';
  return line;
}

const char *Label(Kind kind) {
  switch (kind) {
    case Kind::Cue:
      return "cue sheet";
    case Kind::CloneCd:
      return "CloneCD";
    case Kind::Alcohol:
    case Kind::AlcoholV2:
      return "Alcohol";
    case Kind::Nero:
      return "Nero";
    case Kind::DiscJuggler:
      return "DiscJuggler";
    case Kind::Toc:
      return "cdrdao toc";
    case Kind::Chd:
      return "CHD";
    case Kind::None:
      break;
  }
  return "image";
}

bool Parse(Kind kind, const ImageSource &control, SetFiles &files, DiscLayout *layout, std::string *reason) {
  switch (kind) {
    case Kind::Cue:
      return ParseCueSheet(control, files, layout, reason);
    case Kind::CloneCd:
      return ParseCloneCd(control, files, layout, reason);
    case Kind::Alcohol:
      return ParseAlcohol(control, files, layout, reason);
    case Kind::AlcoholV2:
      *reason = "MDS v2 (.mdx): not read (its descriptor is encrypted)";
      return false;
    case Kind::Nero:
      return ParseNero(control, files, layout, reason);
    case Kind::DiscJuggler:
      return ParseDiscJuggler(control, files, layout, reason);
    case Kind::Toc:
      return ParseCdrdaoToc(control, files, layout, reason);
    case Kind::Chd:
      *reason = "not read";
      return false;
    case Kind::None:
      break;
  }
  return false;
}

}  // namespace

ContainerResult OpenContainer(const std::string &utf8Path, DiscLayout *layout, std::string *reason) {
  *layout = DiscLayout();
  reason->clear();
  int error = 0;
  std::shared_ptr<ImageSource> file = OpenFileSource(utf8Path, &error);
  if (!file)
    return ContainerResult::NotContainer;  // the caller's own open says why
  if (KindOf(utf8Path, *file) == Kind::None) {
    // A data file of a set: its control file by the same stem.
    const std::string ext = Extension(utf8Path);
    const std::string name = NameOf(utf8Path);
    const std::string stem = name.substr(0, name.size() - ext.size());
    for (const Sibling &s : kSiblings) {
      // A sheet this build cannot read leaves the data file to be sniffed
      // on its own.
      if (ext != s.dataExtension || (s.kind == Kind::Cue && !CueSheetsRead()))
        continue;
      const std::string found = FindInFolder(FolderOf(utf8Path), stem + s.controlExtension);
      if (found.empty())
        continue;
      std::shared_ptr<ImageSource> sibling = OpenFileSource(found, &error);
      if (!sibling)
        continue;
      FolderSetFiles siblingFiles(found, sibling->Size());
      DiscLayout candidate;
      std::string why;
      if (!Parse(s.kind, *sibling, siblingFiles, &candidate, &why)) {
        *reason = OneLine(NameOf(found) + ": " + Label(s.kind) + ": " + why);
        return ContainerResult::Refused;
      }
      // Only a control file that names the file opened is its set's.
      bool names = false;
      for (const std::string &f : candidate.files)
        names = names || AsciiUpper(NameOf(f)) == AsciiUpper(name);
      if (!names)
        continue;
      if (!CheckLayout(candidate, siblingFiles, &why)) {
        *reason = OneLine(NameOf(found) + ": " + Label(s.kind) + ": " + why);
        return ContainerResult::Refused;
      }
      *layout = std::move(candidate);
      return ContainerResult::Opened;
    }
    return ContainerResult::NotContainer;
  }
  FolderSetFiles files(utf8Path, file->Size());
  return ReadContainer(NameOf(utf8Path), *file, files, layout, reason);
}

ContainerResult ReadContainer(const std::string &name, const ImageSource &control, SetFiles &files,
                              DiscLayout *layout, std::string *reason) {
  *layout = DiscLayout();
  reason->clear();
  const Kind kind = KindOf(name, control);
  if (kind == Kind::None)
    return ContainerResult::NotContainer;
  std::string why;
  if (!Parse(kind, control, files, layout, &why) || !CheckLayout(*layout, files, &why)) {
    *layout = DiscLayout();
    *reason = OneLine(NameOf(name) + ": " + Label(kind) + ": " + why);
    return ContainerResult::Refused;
  }
  return ContainerResult::Opened;
}

}  // namespace source
