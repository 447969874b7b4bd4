// The files of an image set as its control file names them: relative to
// the control file's folder, by the bare name when a sheet carries another
// machine's path, and case-insensitively where the file system is not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "DiscLayout.h"
#include "ImageSource.h"

namespace source {

class SetFiles {
 public:
  virtual ~SetFiles() = default;

  // Adds the file a control file names to layout->files: its index, or -1
  // with *reason when it is missing.
  int Add(const std::string &written, DiscLayout *layout, std::string *reason);
  // Adds the control file's namesake with another extension (".img"): its
  // index, or -1 when there is none.
  int AddSibling(const std::string &extension, DiscLayout *layout);
  // Adds the control file itself (Nero and DiscJuggler keep their sectors
  // in it).
  int AddSelf(DiscLayout *layout);
  // Bytes in layout->files[index].
  uint64_t Size(unsigned index) const { return index < _sizes.size() ? _sizes[index] : 0; }
  // The control file's name without folder and extension.
  virtual std::string Stem() const = 0;
  // A file of the set, for the few formats that read a header of it
  // (WAVE); null when it cannot be opened.
  virtual std::shared_ptr<ImageSource> Open(const std::string &path) const = 0;

 protected:
  // The path and size of a file named as written (sibling: a whole file
  // name in the control file's folder); false when there is none.
  virtual bool Find(const std::string &written, bool sibling, std::string *path, uint64_t *size) const = 0;
  virtual void Self(std::string *path, uint64_t *size) const = 0;

 private:
  int Keep(const std::string &path, uint64_t size, DiscLayout *layout);
  std::vector<uint64_t> _sizes;
};

// The files beside a control file on disc.
class FolderSetFiles : public SetFiles {
 public:
  FolderSetFiles(const std::string &controlPath, uint64_t controlSize);
  std::string Stem() const override;
  std::shared_ptr<ImageSource> Open(const std::string &path) const override;

 protected:
  bool Find(const std::string &written, bool sibling, std::string *path, uint64_t *size) const override;
  void Self(std::string *path, uint64_t *size) const override;

 private:
  std::string _path, _folder, _name;
  uint64_t _size;
};

// The folder part of a path ("" for a bare name) and the name after it.
std::string FolderOf(const std::string &path);
std::string NameOf(const std::string &path);
// The file in folder whose name equals name case-insensitively (ASCII),
// the exact one first; empty when there is none.
std::string FindInFolder(const std::string &folder, const std::string &name);

}  // namespace source
