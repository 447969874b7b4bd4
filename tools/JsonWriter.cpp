/*
 * Writes JSON straight to the stream, keeping only a stack with one flag per open bracket and a
 * mark that a key awaits its value. Keys, values and opening brackets pass through BeforeValue,
 * which decides on the comma.
 */
#include "JsonWriter.h"

#include "TextCodec.h"

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasItems_.empty()) {
    if (hasItems_.back())
      std::fputc(',', out_);
    hasItems_.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  // Before the push, since the comma belongs to the enclosing bracket.
  BeforeValue();
  std::fputc(bracket, out_);
  hasItems_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  hasItems_.pop_back();
  std::fputc(bracket, out_);
}

void JsonWriter::Key(const char *key) {
  BeforeValue();
  WriteEscaped(key);
  std::fputc(':', out_);
  afterKey_ = true;
}

void JsonWriter::String(const std::string &ansi) {
  BeforeValue();
  WriteEscaped(AnsiToUtf8(ansi));
}

void JsonWriter::Number(long long value) {
  BeforeValue();
  std::fprintf(out_, "%lld", value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  std::fputs(value ? "true" : "false", out_);
}

void JsonWriter::Null() {
  BeforeValue();
  std::fputs("null", out_);
}

void JsonWriter::WriteEscaped(const std::string &utf8) {
  std::fputc('"', out_);
  // Unsigned, so that UTF-8 bytes from 0x80 up pass through; as negative chars they would test
  // below 0x20 and be escaped.
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      std::fputc('\\', out_);
      std::fputc(c, out_);
    } else if (c < 0x20 || c == 0x7F) {
      std::fprintf(out_, "\\u%04x", c);
    } else {
      std::fputc(c, out_);
    }
  }
  std::fputc('"', out_);
}
