// A JSON document written as it goes, for --json. Strings given to it are
// names in the ANSI code page; they come out as UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class JsonWriter {
 public:
  explicit JsonWriter(FILE *out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // Each member is a Key followed by exactly one value.
  void Key(const char *key);
  void String(const std::string &ansi);
  void Number(long long value);
  void Bool(bool value);
  void Null();
  // Ends the document with a newline.
  void Finish() { std::fputc('\n', out_); }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void WriteEscaped(const std::string &utf8);

  FILE *out_;
  std::vector<bool> hasItems_;  // per open bracket
  bool afterKey_ = false;
};
