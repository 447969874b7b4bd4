#include "Format.h"

#include <cstdio>

#include "System.h"
#include "Terminal.h"
#include "Text.h"

std::string HumanBytes(unsigned long long bytes) {
  static const char *const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = (double)bytes;
  unsigned unit = 0;
  while (value >= 1024 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024;
    unit++;
  }
  char text[32];
  if (unit == 0)
    std::snprintf(text, sizeof text, "%llu B", bytes);
  else
    std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ShortHumanBytes(unsigned long long bytes) {
  static const char kUnits[] = "BKMGTPE";
  double value = (double)bytes;
  unsigned unit = 0;
  while (value >= 1024 && unit + 1 < sizeof kUnits - 1) {
    value /= 1024;
    unit++;
  }
  char text[32];
  if (unit == 0)
    std::snprintf(text, sizeof text, "%llu", bytes);
  else if (value < 10)
    std::snprintf(text, sizeof text, "%.1f%c", value, kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%.0f%c", value, kUnits[unit]);
  return text;
}

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t days, int64_t &year, unsigned &month, unsigned &day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = (unsigned)(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  year = (int64_t)yearOfEra + era * 400 + (month <= 2);
}

std::string UtcText(int64_t seconds, const char *pattern) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    days--;
  }
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, pattern, (long long)year, month, day, (unsigned)(rest / 3600),
                (unsigned)(rest / 60 % 60), (unsigned)(rest % 60));
  return text;
}

}  // namespace

std::string FormatDate(const disc::Time &time, bool utc) {
  if (!time.valid)
    return "-";
  std::tm local;
  if (!utc && LocalTime(time.seconds, local)) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
  }
  return UtcText(time.seconds, "%04lld-%02u-%02u %02u:%02u:%02u");
}

std::string FormatIsoDate(const disc::Time &time) {
  return time.valid ? UtcText(time.seconds, "%04lld-%02u-%02uT%02u:%02u:%02uZ") : "";
}

namespace {

struct KindNames {
  disc::EntryKind kind;
  char letter;
  const char *name;
  const char *key;
};

const KindNames &NamesOf(disc::EntryKind kind) {
  static const KindNames kNames[] = {
      {disc::EntryKind::Directory, 'd', "directory", "directory"},
      {disc::EntryKind::File, '-', "file", "file"},
      {disc::EntryKind::Symlink, 'l', "symbolic link", "symlink"},
      {disc::EntryKind::BlockDevice, 'b', "block device", "blockdevice"},
      {disc::EntryKind::CharDevice, 'c', "character device", "chardevice"},
      {disc::EntryKind::Fifo, 'p', "FIFO", "fifo"},
      {disc::EntryKind::Socket, 's', "socket", "socket"},
  };
  for (const KindNames &names : kNames)
    if (names.kind == kind)
      return names;
  return kNames[1];
}

}  // namespace

const char *KindName(disc::EntryKind kind) { return NamesOf(kind).name; }
const char *KindKey(disc::EntryKind kind) { return NamesOf(kind).key; }

std::string ModeText(const disc::Entry &entry) {
  std::string text(1, NamesOf(entry.kind).letter);
  if (!entry.hasMode)
    return text + "?????????";
  static const char kLetters[] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; bit++)
    text += (entry.mode >> (8 - bit)) & 1 ? kLetters[bit] : '-';
  // setuid, setgid and sticky show in the execute columns, as ls shows them.
  if (entry.mode & 04000)
    text[3] = text[3] == 'x' ? 's' : 'S';
  if (entry.mode & 02000)
    text[6] = text[6] == 'x' ? 's' : 'S';
  if (entry.mode & 01000)
    text[9] = text[9] == 'x' ? 't' : 'T';
  return text;
}

void JsonWriter::Put(const std::string &text) {
  pending_ += text;
  if (pending_.size() >= (64 << 10)) {
    WriteStdout(pending_);
    pending_.clear();
  }
}

void JsonWriter::Finish() {
  Put("\n");
  WriteStdout(pending_);
  pending_.clear();
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  Put(std::string(1, bracket));
  hasItems_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  hasItems_.pop_back();
  Put(std::string(1, bracket));
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasItems_.empty()) {
    if (hasItems_.back())
      Put(",");
    hasItems_.back() = true;
  }
}

void JsonWriter::Key(const char *key) {
  BeforeValue();
  Put(Quote(key) + ":");
  afterKey_ = true;
}

void JsonWriter::String(const std::string &text) {
  BeforeValue();
  Put(Quote(text));
}

std::string JsonWriter::Quote(const std::string &text) {
  const std::string utf8 = RepairUtf8(text);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += (char)c;
    }
  }
  out += '"';
  return out;
}

void JsonWriter::Number(long long value) {
  BeforeValue();
  Put(std::to_string(value));
}

void JsonWriter::Unsigned(unsigned long long value) {
  BeforeValue();
  Put(std::to_string(value));
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  Put(value ? "true" : "false");
}

void JsonWriter::Null() {
  BeforeValue();
  Put("null");
}

void JsonWriter::Date(const disc::Time &time) {
  if (time.valid)
    String(FormatIsoDate(time));
  else
    Null();
}
