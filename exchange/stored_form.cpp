#include "exchange/stored_form.h"

#include <array>
#include <optional>
#include <vector>

namespace maildeck {

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

bool allZeros(std::string_view s) { return s.find_first_not_of('0') == std::string_view::npos; }

int number(std::string_view digits) {
  int n = 0;
  for (char ch : digits) n = n * 10 + (ch - '0');
  return n;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Whether the month and day make a day of the year; year 0 is no year, in
// which 29 February is a day.
bool realDay(int year, int month, int day) {
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  if (month == 2 && day == 29) return year == 0 || leapYear(year);
  return day <= kDays[static_cast<size_t>(month - 1)];
}

// The date part of a text that may have a time of day after it: after a T
// anything (1980-12-25T10:00:00Z), after a blank a time such as 10:00.
std::string_view withoutTime(std::string_view text) {
  size_t t = text.find('T');
  if (t != std::string_view::npos) return text.substr(0, t);
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return text;
  std::string_view time = text.substr(blank + 1);
  size_t colon = time.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon > 2 ||
      !allDigits(time.substr(0, colon)) || time.size() < colon + 3 ||
      !allDigits(time.substr(colon + 1, 2))) {
    return text;
  }
  return text.substr(0, blank);
}

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

StoredDate text(std::string_view given) {
  StoredDate d;
  d.text.assign(given);
  return d;
}

// year is 0 for a date without one. The year, month and day are digits.
StoredDate dateOf(std::string_view given, int year, int month, int day, bool iso) {
  if (year == 1604) year = 0;  // a phone's year for a date without one
  if (!realDay(year, month, day)) return text(given);
  StoredDate d;
  d.iso = iso;
  if (year == 0) {
    d.kind = StoredDate::Kind::YearLess;
    d.text = "--" + twoDigits(month) + twoDigits(day);
    // An ISO form with a stand-in year lost the year: that is worth telling.
    if (given.size() >= 4 && given[0] != '-') d.iso = false;
  } else {
    d.kind = StoredDate::Kind::Date;
    d.text = twoDigits(year / 100) + twoDigits(year % 100) + twoDigits(month) + twoDigits(day);
  }
  return d;
}

StoredDate noDate() {
  StoredDate d;
  d.kind = StoredDate::Kind::None;
  return d;
}

// Splits at the one separator the text uses ('-', '/' or '.'): three groups
// of digits, else nothing.
std::optional<std::array<std::string_view, 3>> threeGroups(std::string_view s, char& separator) {
  size_t first = s.find_first_of("-/.");
  if (first == std::string_view::npos) return std::nullopt;
  separator = s[first];
  size_t second = s.find(separator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::array<std::string_view, 3> groups = {s.substr(0, first),
                                            s.substr(first + 1, second - first - 1),
                                            s.substr(second + 1)};
  for (std::string_view g : groups) {
    if (!allDigits(g)) return std::nullopt;
  }
  return groups;
}

}  // namespace

StoredDate readDate(std::string_view given, DateOrder order) {
  std::string_view s = withoutTime(given);
  if (s.empty()) return text(given);
  // Year-less: --1225 and --12-25.
  if (s.size() == 6 && s.substr(0, 2) == "--" && allDigits(s.substr(2))) {
    return dateOf(given, 0, number(s.substr(2, 2)), number(s.substr(4, 2)), true);
  }
  if (s.size() == 7 && s.substr(0, 2) == "--" && s[4] == '-' && allDigits(s.substr(2, 2)) &&
      allDigits(s.substr(5, 2))) {
    return dateOf(given, 0, number(s.substr(2, 2)), number(s.substr(5, 2)), true);
  }
  if (s.size() == 8 && allDigits(s)) {
    if (allZeros(s)) return noDate();
    return dateOf(given, number(s.substr(0, 4)), number(s.substr(4, 2)), number(s.substr(6, 2)),
                  true);
  }
  char separator = 0;
  std::optional<std::array<std::string_view, 3>> groups = threeGroups(s, separator);
  if (!groups) return text(given);
  auto [a, b, c] = *groups;
  if (allZeros(a) && allZeros(b) && allZeros(c) && a.size() <= 4 && b.size() <= 2 &&
      c.size() <= 4) {
    return noDate();
  }
  if (a.size() == 4) {
    // Year first: 1980-12-25, 1980/12/25.
    if (b.size() > 2 || c.size() > 2) return text(given);
    bool iso = separator == '-' && b.size() == 2 && c.size() == 2;
    return dateOf(given, number(a), number(b), number(c), iso);
  }
  // The year last, in two or four digits.
  if (a.size() > 2 || b.size() > 2 || (c.size() != 2 && c.size() != 4)) return text(given);
  int year = number(c);
  if (c.size() == 2) year += year < 30 ? 2000 : 1900;
  bool dayFirst = separator == '.' || order == DateOrder::DayFirst;
  int month = number(dayFirst ? b : a);
  int day = number(dayFirst ? a : b);
  return dateOf(given, year, month, day, false);
}

bool isStoredDate(std::string_view s) {
  if (s.size() == 6 && s.substr(0, 2) == "--" && allDigits(s.substr(2))) {
    return realDay(0, number(s.substr(2, 2)), number(s.substr(4, 2)));
  }
  if (s.size() != 8 || !allDigits(s)) return false;
  int year = number(s.substr(0, 4));
  return year != 0 && realDay(year, number(s.substr(4, 2)), number(s.substr(6, 2)));
}

FittedPhone fittedPhone(std::string_view number, size_t width) {
  std::string_view kept = number;
  while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
  if (kept.size() <= width) return {std::string(number), true};
  std::string digits;
  for (char ch : kept) {
    switch (static_cast<unsigned char>(ch)) {
      case ' ':
      case 0xFF:  // a no-break space
      case '(':
      case ')':
      case '[':
      case ']':
      case '.':
      case '-':
      case '/':
        break;
      default:
        digits += ch;
    }
  }
  // Too long even so: an extension (x22, ext 22) goes before a digit of the
  // number itself does.
  if (digits.size() > width) {
    size_t letter = digits.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ;,");
    if (letter != std::string::npos && letter > 0 && letter <= width) {
      digits.resize(letter);
      return {digits, false};
    }
  }
  return {digits, digits.size() <= width};
}

}  // namespace maildeck
