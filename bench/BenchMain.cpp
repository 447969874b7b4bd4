// dvd_image_bench: in-process figures of the library calls.
//   dvd_image_bench [Google Benchmark flags] [--tree LABEL IMAGE]... [--read LABEL IMAGE FILE]...
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "LibraryBenchmarks.h"

static int usage() {
  std::fputs("usage: dvd_image_bench [benchmark flags] [--tree LABEL IMAGE]... [--read LABEL IMAGE FILE]...\n", stderr);
  return 2;
}

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  int registered = 0;
  for (int i = 1; i < argc; ++registered) {
    if (!std::strcmp(argv[i], "--tree") && i + 2 < argc) {
      registerTreeBenchmarks(argv[i + 1], argv[i + 2]);
      i += 3;
    } else if (!std::strcmp(argv[i], "--read") && i + 3 < argc) {
      registerReadBenchmarks(argv[i + 1], argv[i + 2], argv[i + 3]);
      i += 4;
    } else {
      return usage();
    }
  }
  if (!registered)
    return usage();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
