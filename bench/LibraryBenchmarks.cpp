/*
 * Registers timings of the library calls under names built from a label. Each benchmark opens the
 * image itself from its path, so registration opens no image and the runs share no handles.
 * openImage and firstRootDir reopen the image on every iteration, while the others open it once,
 * outside the timed loop. A failure is passed to SkipWithError, which marks that run as failed.
 */
#include "LibraryBenchmarks.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "HostExports.h"

namespace {

// An image kept open, with its root directory, for the benchmarks that
// measure what comes after opening.
struct OpenedTree {
  // Both pointers stay null when the image does not open, so callers need to test root alone to
  // catch either failure.
  dvd_image_t *image = nullptr;
  dvd_dir_t *root = nullptr;
  disc::TreeKind kind = disc::TreeKind::Iso9660;
  explicit OpenedTree(const std::string &path) : image(dvd_image_OpenA(path.c_str())) {
    if (image) {
      root = dvd_image_GetRootDir(image);
      kind = host::TreeKindOf(image);
    }
  }
  // The root is closed before the image it came from.
  ~OpenedTree() {
    if (root)
      dvd_image_CloseDir(root);
    if (image)
      dvd_image_Close(image);
  }
};

void openImage(benchmark::State &state, const std::string &path) {
  for (auto _ : state) {
    dvd_image_t *image = dvd_image_OpenA(path.c_str());
    if (!image) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("the image does not open");
      break;
    }
    dvd_image_Close(image);
  }
}

void firstRootDir(benchmark::State &state, const std::string &path) {
  for (auto _ : state) {
    // Only GetRootDir is timed: the open before it and both closes after it run with the clock
    // stopped.
    state.PauseTiming();
    dvd_image_t *image = dvd_image_OpenA(path.c_str());
    state.ResumeTiming();
    dvd_dir_t *root = image ? dvd_image_GetRootDir(image) : nullptr;
    state.PauseTiming();
    if (root)
      dvd_image_CloseDir(root);
    if (image)
      dvd_image_Close(image);
    state.ResumeTiming();
    if (!root) {
      state.SkipWithError("no root directory");
      break;
    }
  }
}

void reportEntries(benchmark::State &state, long entries) {
  state.counters["entries"] = static_cast<double>(entries);
  // Items are iterations times entries, so 10 walks of 500 entries report 5000 items and the rate
  // reads as entries per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * entries);
}

void walkTree(benchmark::State &state, const std::string &path) {
  OpenedTree tree(path);
  if (!tree.root) {
    state.SkipWithError("no root directory");
    return;
  }
  long entries = 0;
  for (auto _ : state) {
    entries = host::Walk(tree.kind, tree.root, "", [](dvd_dir_t *, const host::Child &, const std::string &) {});
    // Keeps the compiler from dropping the result of the walk.
    benchmark::DoNotOptimize(entries);
  }
  reportEntries(state, entries);
}

// Walks the tree (directories open by name as it descends) and opens every
// file by name through its parent.
void openEveryEntry(benchmark::State &state, const std::string &path) {
  OpenedTree tree(path);
  if (!tree.root) {
    state.SkipWithError("no root directory");
    return;
  }
  long entries = 0, missing = 0;
  for (auto _ : state) {
    entries = host::Walk(tree.kind, tree.root, "", [&](dvd_dir_t *parent, const host::Child &child, const std::string &) {
      if (child.isDir)
        return;
      dvd_file_t *file = dvd_image_OpenFile(parent, host::LookupName(tree.kind, child.name).c_str());
      // Adds 1 for a null handle. Failures are summed over all iterations and reported after the
      // loop, so one bad name does not cut the walk short.
      missing += file == nullptr;
      if (file)
        dvd_image_CloseFile(file);
    });
  }
  if (entries < 0 || missing)
    state.SkipWithError("an entry did not open by its name");
  reportEntries(state, entries);
}

void readFile(benchmark::State &state, const std::string &path, const std::string &name) {
  // The request size in bytes, from the Arg values given at registration: 64 << 10 is 65536.
  const int request = static_cast<int>(state.range(0));
  dvd_image_t *image = dvd_image_OpenA(path.c_str());
  dvd_file_t *file = image ? host::OpenFileByPath(image, host::TreeKindOf(image), name) : nullptr;
  if (!file) {
    state.SkipWithError("the file does not open");
  } else {
    std::vector<char> buffer(request);
    int64_t bytes = 0;
    for (auto _ : state) {
      // Each iteration starts again at offset 0; without the seek a later pass would start where
      // the last one stopped.
      dvd_image_Seek(file, 0, 0);
      for (int got; (got = dvd_image_ReadFile(file, buffer.data(), request)) > 0;)
        bytes += got;
    }
    state.SetBytesProcessed(bytes);
    dvd_image_CloseFile(file);
  }
  if (image)
    dvd_image_Close(image);
}

} // namespace

void registerTreeBenchmarks(const std::string &label, const std::string &image) {
  benchmark::RegisterBenchmark(("OpenA/" + label).c_str(), openImage, image)->Unit(benchmark::kMillisecond);
  // A fixed count: the untimed open around each call dwarfs the call itself,
  // so a minimum time would take thousands of opens.
  benchmark::RegisterBenchmark(("FirstGetRootDir/" + label).c_str(), firstRootDir, image)
      ->Iterations(10)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("WalkGetChild/" + label).c_str(), walkTree, image)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("OpenEveryEntryByName/" + label).c_str(), openEveryEntry, image)
      ->Unit(benchmark::kMillisecond);
}

void registerReadBenchmarks(const std::string &label, const std::string &image, const std::string &file) {
  // The rate is taken from wall-clock time, so time spent waiting for the disk counts as well.
  benchmark::RegisterBenchmark(("ReadFile/" + label).c_str(), readFile, image, file)
      ->Arg(64 << 10)
      ->Arg(1 << 20)
      ->Arg(4 << 20)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
