/*
 * Puts a disc tree and an outside account of the same contents into comparable form.
 * CompareWithFolder matches the tree against files on disk in both directions, while ReadList and
 * ListTree each give a map keyed by path for the caller to compare. Walk hands the entries below a
 * directory to a visitor, parents before children, and both tree-side functions rest on it.
 * KindLetter reduces the view's kinds and the file system's to the same letters.
 */
#include "DiscPeer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "DiscViewTest.h"

namespace disc_test {

namespace fs = std::filesystem;
using namespace disc;

namespace {

char KindLetter(EntryKind k) {
  switch (k) {
    case EntryKind::Directory:
      return 'd';
    case EntryKind::File:
      return 'f';
    case EntryKind::Symlink:
      return 'l';
    case EntryKind::Fifo:
      return 'p';
    case EntryKind::CharDevice:
      return 'c';
    case EntryKind::BlockDevice:
      return 'b';
    case EntryKind::Socket:
      return 's';
  }
  return '?';
}

// Regular files share the default 'f' with types that have no letter, such as a missing file.
char KindLetter(const fs::file_status &s) {
  switch (s.type()) {
    case fs::file_type::directory:
      return 'd';
    case fs::file_type::symlink:
      return 'l';
    case fs::file_type::fifo:
      return 'p';
    case fs::file_type::character:
      return 'c';
    case fs::file_type::block:
      return 'b';
    case fs::file_type::socket:
      return 's';
    default:
      return 'f';
  }
}

std::string FileBytes(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

template <class Visit>
void Walk(const Tree &tree, const Entry &dir, const Visit &visit) {
  for (const Entry *e : tree.Children(dir)) {
    visit(*e);
    if (e->kind == EntryKind::Directory)
      Walk(tree, *e, visit);
  }
}

}  // namespace

bool BsdtarRuns() { return std::system("bsdtar --version >/dev/null 2>&1") == 0; }

bool ExtractWithBsdtar(const std::string &image, const std::string &dir) {
  // The p flag restores recorded permissions, which CompareWithFolder later compares.
  const std::string command = "bsdtar -xpf '" + image + "' -C '" + dir + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::vector<std::string> CompareWithFolder(const Tree &tree, const std::string &dir,
                                           const std::set<std::string> &targetsToSkip) {
  std::vector<std::string> diffs;
  std::map<std::string, bool> seen;
  // The iterator does not descend into linked directories, so a link is listed once, as itself.
  for (const auto &item : fs::recursive_directory_iterator(dir))
    seen[item.path().lexically_relative(dir).generic_string()] = false;
  Walk(tree, tree.Root(), [&](const Entry &e) {
    const std::string path = tree.PathOf(e);
    const fs::path on = fs::path(dir) / fs::u8path(path);
    auto it = seen.find(path);
    if (it == seen.end()) {
      diffs.push_back(path + ": only in the view");
      return;
    }
    it->second = true;
    // Looks at the link itself; following it would report the target's kind.
    const fs::file_status st = fs::symlink_status(on);
    if (KindLetter(st) != KindLetter(e.kind)) {
      diffs.push_back(path + ": kind " + KindLetter(e.kind) + " vs " + KindLetter(st));
      return;
    }
    if (e.kind == EntryKind::Symlink) {
      if (!targetsToSkip.count(path) && fs::read_symlink(on).string() != e.linkTarget)
        diffs.push_back(path + ": target " + e.linkTarget + " vs " + fs::read_symlink(on).string());
      return;
    }
    // The mask keeps the set-id and sticky bits beside the nine permission bits, so 04755 and 0755
    // differ.
    const unsigned perms = (unsigned)st.permissions() & 07777u;
    if (!e.hasMode || e.mode != perms)
      diffs.push_back(path + ": mode " + std::to_string(e.mode) + " vs " + std::to_string(perms));
    if (e.kind == EntryKind::File) {
      const std::string bytes = FileBytes(on);
      // Contents are read only when the sizes agree. A step of 40000 bytes is no multiple of 2048,
      // so the second read starts inside a 2048-byte sector.
      if (e.size != bytes.size())
        diffs.push_back(path + ": size " + std::to_string(e.size) + " vs " + std::to_string(bytes.size()));
      else if (ReadAll(tree, e, 40000) != bytes)
        diffs.push_back(path + ": bytes differ");
    }
  });
  for (const auto &s : seen)
    if (!s.second)
      diffs.push_back(s.first + ": only in the folder");
  return diffs;
}

std::map<std::string, Listed> ReadList(const std::string &path) {
  std::map<std::string, Listed> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string part; std::getline(s, part, '\t');)
      f.push_back(part);
    // getline returns no part for an empty tail, so a line with an empty target needs its size
    // field to reach five parts. Shorter lines are skipped.
    if (f.size() < 5)
      continue;
    Listed l;
    l.kind = f[1].empty() ? '?' : f[1][0];
    // Octal text: 755 becomes 493. Text that is not a number throws.
    l.mode = (unsigned)std::stoul(f[2], nullptr, 8);
    l.mtime = std::stoll(f[3]);
    l.target = f[4];
    l.size = f.size() > 5 ? std::stoull(f[5]) : 0;
    out[f[0]] = l;
  }
  return out;
}

std::map<std::string, Listed> ListTree(const Tree &tree) {
  std::map<std::string, Listed> out;
  Walk(tree, tree.Root(), [&](const Entry &e) {
    Listed l;
    l.kind = KindLetter(e.kind);
    l.mode = e.mode;
    l.mtime = e.modified.seconds;
    l.target = e.linkTarget;
    l.size = e.kind == EntryKind::File ? e.size : 0;
    out[tree.PathOf(e)] = l;
  });
  return out;
}

}  // namespace disc_test
