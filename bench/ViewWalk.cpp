// dvd_image_view_walk: open and walk of an image through the disc view, the
// figures in the form dvd_image_walk count prints for the exports.
//   dvd_image_view_walk IMAGE [udf|rockridge|joliet|iso9660]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ProcessFigures.h"
#include "disc/DiscView.h"

using bench::Clock;
using bench::SecondsSince;
using bench::StatusKibibytes;

// Opens the disc, picks a tree and walks it, timing the three steps apart. Exits with 2 for wrong
// usage and with 1 when the image does not open or no tree is found.
int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: dvd_image_view_walk IMAGE [udf|rockridge|joliet|iso9660]\n", stderr);
    return 2;
  }
  const long baseline = StatusKibibytes("VmRSS:");
  Clock::time_point start = Clock::now();
  disc::OpenResult result;
  std::unique_ptr<disc::Disc> d = disc::Disc::Open(argv[1], &result);
  if (!d) {
    std::fprintf(stderr, "dvd_image_view_walk: %s: %s\n", argv[1], result.message.c_str());
    return 1;
  }
  const double open = SecondsSince(start);
  start = Clock::now();
  const disc::Tree *tree = nullptr;
  if (argc == 3) {
    // The argument is matched against the name of each kind. An unknown word matches none and
    // leaves tree null, so it ends in the same message as a null from GetTree.
    for (disc::TreeKind k : {disc::TreeKind::Udf, disc::TreeKind::RockRidge, disc::TreeKind::Joliet,
                             disc::TreeKind::Iso9660})
      if (!std::strcmp(argv[2], disc::TreeKindName(k)))
        tree = d->GetTree(k);
  } else {
    tree = d->DefaultTree();
  }
  if (!tree) {
    std::fprintf(stderr, "dvd_image_view_walk: %s: no such tree served\n", argv[1]);
    return 1;
  }
  const double build = SecondsSince(start);
  start = Clock::now();
  // Every name and size, as a listing takes them.
  long dirs = 0, files = 0;
  size_t nameBytes = 0;
  // An explicit stack stands in for recursion. It starts with the root, which is not counted
  // itself, and takes the directory pushed last first; the order has no effect on the totals.
  std::vector<const disc::Entry *> stack = {&tree->Root()};
  while (!stack.empty()) {
    const disc::Entry *dir = stack.back();
    stack.pop_back();
    for (const disc::Entry *e : tree->Children(*dir)) {
      // The sum is printed at the end, so the compiler cannot drop the reads of the name sizes.
      nameBytes += e->name.size();
      if (e->kind == disc::EntryKind::Directory) {
        dirs++;
        stack.push_back(e);
      } else {
        files++;
      }
    }
  }
  const double walk = SecondsSince(start);
  std::printf("tree=%s entries=%ld dirs=%ld files=%ld open_s=%.6f tree_s=%.6f walk_s=%.6f name_bytes=%zu "
              "base_kib=%ld peak_kib=%ld\n",
              disc::TreeKindName(tree->Kind()), dirs + files, dirs, files, open, build, walk, nameBytes, baseline,
              StatusKibibytes("VmHWM:"));
  return 0;
}
