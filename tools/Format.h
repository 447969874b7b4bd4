// How the tool writes facts down: sizes, dates, modes and kinds for people,
// and JSON for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disc/DiscView.h"

// "9.10 MiB"
std::string HumanBytes(unsigned long long bytes);
// ls -h: "512", "1.5K", "12M".
std::string ShortHumanBytes(unsigned long long bytes);

// "2024-05-01 12:30:45" in local time, or in UTC when utc is set; "-" for
// no date.
std::string FormatDate(const disc::Time &time, bool utc);
// "2024-05-01T12:30:45Z" for JSON; empty for no date.
std::string FormatIsoDate(const disc::Time &time);

// "drwxr-xr-x": the kind and the permission bits (Permissions.h).
std::string ModeText(const disc::Entry &entry);
// "directory", "file", "symlink", "block device", ...
const char *KindName(disc::EntryKind kind);
// The JSON spelling: "directory", "file", "symlink", "blockdevice", ...
const char *KindKey(disc::EntryKind kind);

// A JSON document written into standard output as it goes, for --json, so
// that a listing of any size takes constant memory. Strings are UTF-8 (repaired where they are not).
class JsonWriter {
 public:

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // Each member is a Key followed by exactly one value.
  void Key(const char *key);
  void String(std::string_view text);
  void Number(long long value);
  void Unsigned(unsigned long long value);
  void Bool(bool value);
  void Null();
  void Date(const disc::Time &time);  // null for no date
  // Ends the document with a newline.
  void Finish();

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void PutQuoted(const char *text, size_t size);

  std::vector<bool> hasItems_;  // per open bracket
  bool afterKey_ = false;
};
