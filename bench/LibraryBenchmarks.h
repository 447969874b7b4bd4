#pragma once
#include <string>

// Open, first GetRootDir, full walk and open-every-entry-by-name of IMAGE.
void registerTreeBenchmarks(const std::string &label, const std::string &image);

// ReadFile throughput on FILE inside IMAGE at 64 KiB, 1 MiB and 4 MiB requests.
void registerReadBenchmarks(const std::string &label, const std::string &image, const std::string &file);
