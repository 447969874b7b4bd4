// UTF-8 and UTF-16 for the Windows implementation files.
#pragma once

#include <string>

std::wstring Utf8ToWide(const std::string &utf8);
std::string WideToUtf8(const std::wstring &wide);
