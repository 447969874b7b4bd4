// Byte counts for people: "512 B", "12.1 KiB", "3.40 GiB".
#pragma once

#include <string>

std::string HumanBytes(unsigned long long bytes);
