/*
 * Writes JSON to standard output piece by piece, keeping one flag per open bracket rather than the
 * document. Keys and values alike pass through BeforeValue, which puts in the commas, so callers
 * leave them out. Nothing checks the nesting: each opening bracket needs its matching close, and a
 * key needs one value after it.
 */
#include "JsonWriter.h"

#include <cstdio>
#include <cstring>

#include "Format.h"
#include "Terminal.h"
#include "Text.h"

void JsonWriter::Finish() { WriteStdout('\n'); }

void JsonWriter::Open(char bracket) {
  // Runs before the push, so that the bracket counts as an item of the level around it, not of its
  // own.
  BeforeValue();
  WriteStdout(bracket);
  hasItems_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  hasItems_.pop_back();
  WriteStdout(bracket);
}

// For {"a":1,"b":2}, the key a marks the level and writes no comma, the 1 only clears afterKey_,
// and the key b finds the mark and writes the comma.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasItems_.empty()) {
    if (hasItems_.back())
      WriteStdout(',');
    hasItems_.back() = true;
  }
}

void JsonWriter::Key(const char *key) {
  BeforeValue();
  // The tool's own keys: plain ASCII, nothing to escape.
  WriteStdout('"');
  WriteStdout(key, std::strlen(key));
  WriteStdout("\":", 2);
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  PutQuoted(text.data(), text.size());
}

namespace {

// Bytes JSON takes as they are: printable ASCII but the quote and the
// backslash.
struct PlainBytes {
  bool plain[256] = {};
  PlainBytes() {
    for (int c = 0x20; c < 0x7F; c++)
      plain[c] = c != '"' && c != '\\';
  }
};
const PlainBytes kPlain;

}  // namespace

void JsonWriter::PutQuoted(const char *text, size_t size) {
  WriteStdout('"');
  // Runs that need no escape go out whole; a name is mostly one run.
  const unsigned char *bytes = (const unsigned char *)text;
  // Bytes from run up to i are still unwritten and need no escape.
  size_t run = 0;
  for (size_t i = 0; i < size;) {
    if (kPlain.plain[bytes[i]]) {
      i++;
      continue;
    }
    const unsigned char c = bytes[i];
    const size_t n = c >= 0x80 ? Utf8SequenceAt(text, size, i) : 0;
    if (n) {
      i += n;
      continue;
    }
    WriteStdout(text + run, i - run);
    char escape[8];
    if (c == '"' || c == '\\') {
      escape[0] = '\\';
      escape[1] = (char)c;
      WriteStdout(escape, 2);
    } else if (c < 0x80) {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      WriteStdout(escape, 6);
    } else {
      // Not UTF-8: the byte taken as Latin-1.
      escape[0] = (char)(0xC0 | (c >> 6));
      // Byte E9 becomes C3 A9: the top two bits go into the first byte, the low six into this one.
      escape[1] = (char)(0x80 | (c & 0x3F));
      WriteStdout(escape, 2);
    }
    run = ++i;
  }
  WriteStdout(text + run, size - run);
  WriteStdout('"');
}

void JsonWriter::Number(long long value) {
  BeforeValue();
  WriteStdout(std::to_string(value));
}

void JsonWriter::Unsigned(unsigned long long value) {
  BeforeValue();
  WriteStdout(std::to_string(value));
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  if (value)
    WriteStdout("true", 4);
  else
    WriteStdout("false", 5);
}

void JsonWriter::Null() {
  BeforeValue();
  WriteStdout("null", 4);
}

void JsonWriter::Date(const disc::Time &time) {
  if (time.valid)
    String(FormatIsoDate(time));
  else
    Null();
}
