/*
 * Formats sizes, dates, modes and entry kinds as text. Dates are split into calendar fields, by
 * LocalTime or by the arithmetic in CivilFromDays, and both ways end in DateText, so local and UTC
 * dates look alike. Names, JSON keys and mode letters come from one table through NamesOf.
 */
#include "Format.h"

#include <cstdio>
#include <cstring>

#include "Permissions.h"
#include "System.h"
#include "Text.h"

// Keeps about three significant digits: 1536 gives "1.50 KiB" and 10240 gives "10.0 KiB". Division
// stops at the last unit, so 1 PiB shows as "1024.0 TiB". Plain bytes are printed from the
// integer, not the double.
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
  // The -1 leaves out the string's terminating zero, so unit stops at 'E'. A 64-bit count is at
  // most about 16E, so the letters suffice.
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
  // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last and does not
  // shift the months. Day 0 of 1970 becomes 719468, which is era 4, year 369 of the era, day 306,
  // month index 10: January 1.
  days += 719468;
  // Rounds down for negative days too, so dayOfEra stays within 0..146096; an era is 400 years.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = (unsigned)(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  // January and February belong to the March-based year begun before them, hence the added 1: 369
  // + 1600 + 1 = 1970.
  year = (int64_t)yearOfEra + era * 400 + (month <= 2);
}

// "2024-05-01 12:30:45" with separator between the date and the time, then
// tail; years outside 0..9999 as printf writes them.
std::string DateText(long long year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                     char separator, const char *tail) {
  char text[64];
  if (year < 0 || year > 9999) {
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u%c%02u:%02u:%02u%s", year, month, day, separator, hour, minute,
                  second, tail);
    return text;
  }
  // The digits are written over this pattern from the right, and the loop stops when the value
  // runs out, so the zeros left standing are the padding: month 5 changes only the second digit of
  // "00".
  std::memcpy(text, "0000-00-00 00:00:00", 19);
  const unsigned fields[6] = {(unsigned)year, month, day, hour, minute, second};
  static const int kLastDigit[6] = {3, 6, 9, 12, 15, 18};
  for (int f = 0; f < 6; f++)
    for (unsigned v = fields[f] % 10000, at = kLastDigit[f]; v; v /= 10, at--)
      text[at] = (char)('0' + v % 10);
  text[10] = separator;
  return std::string(text, 19) + tail;
}

std::string UtcText(int64_t seconds, char separator, const char *tail) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
  // 86399 seconds left, 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    days--;
  }
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  return DateText((long long)year, month, day, (unsigned)(rest / 3600), (unsigned)(rest / 60 % 60),
                  (unsigned)(rest % 60), separator, tail);
}

}  // namespace

// Falls back to UTC when the local conversion fails, without marking it in the text.
std::string FormatDate(const disc::Time &time, bool utc) {
  if (!time.valid)
    return "-";
  std::tm local;
  if (!utc && LocalTime(time.seconds, local))
    return DateText((long long)local.tm_year + 1900, (unsigned)local.tm_mon + 1, (unsigned)local.tm_mday,
                    (unsigned)local.tm_hour, (unsigned)local.tm_min, (unsigned)local.tm_sec, ' ', "");
  return UtcText(time.seconds, ' ', "");
}

std::string FormatIsoDate(const disc::Time &time) { return time.valid ? UtcText(time.seconds, 'T', "Z") : ""; }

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
  // A kind not in the table is shown as a file, so File must stay the second row.
  return kNames[1];
}

}  // namespace

const char *KindName(disc::EntryKind kind) { return NamesOf(kind).name; }
const char *KindKey(disc::EntryKind kind) { return NamesOf(kind).key; }

// Position 0 holds the kind letter, so the execute columns are 3, 6 and 9. A capital marks a
// special bit without the execute bit: a file with 04644 gives "-rwSr--r--", with 04755
// "-rwsr-xr-x".
std::string ModeText(const disc::Entry &entry) {
  std::string text(1, NamesOf(entry.kind).letter);
  const uint32_t mode = PermissionsOf(entry);
  static const char kLetters[] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; bit++)
    text += (mode >> (8 - bit)) & 1 ? kLetters[bit] : '-';
  // setuid, setgid and sticky show in the execute columns, as ls shows them.
  if (mode & 04000)
    text[3] = text[3] == 'x' ? 's' : 'S';
  if (mode & 02000)
    text[6] = text[6] == 'x' ? 's' : 'S';
  if (mode & 01000)
    text[9] = text[9] == 'x' ? 't' : 'T';
  return text;
}
