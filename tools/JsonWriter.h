#pragma once

#include <string_view>
#include <vector>

#include "disc/DiscView.h"

// A JSON document written into standard output as it goes, for --json, so
// that a listing of any size takes constant memory. Strings are UTF-8
// (repaired where they are not).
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
