#pragma once

// Phone numbers and dates from outside files in the forms the label fields
// keep them.

#include <cstddef>
#include <string>
#include <string_view>

namespace maildeck {

// How a date with slashes or hyphens and the year last is read: 03/04/1980
// is 4 March (month first, as in the US) or 3 April (day first). A date with
// full stops (25.12.1980) is always day first, one with the year first
// (1980/12/25) always year, month, day.
enum class DateOrder { MonthFirst, DayFirst };

// A date as a date field stores it.
struct StoredDate {
  enum class Kind {
    Date,      // stored as YYYYMMDD
    YearLess,  // a month and a day, stored as --MMDD
    None,      // an empty or zero date (0/0/00, 0000-00-00): no date at all
    Text,      // not a date this reads: the text as it was
  };
  Kind kind = Kind::Text;
  std::string text;  // what the field gets
  // True when the file had the date in one of the ISO forms of what is
  // stored (1980-12-25, 19801225, --12-25, with or without a time of day):
  // only the separators differ, so nothing worth telling changed.
  bool iso = false;
};

// Reads the common forms of a date: 1980-12-25, 19801225, 1980/12/25,
// 12/25/1980, 12/25/80, 12-25-1980, 25.12.1980, 25.12.80, the year-less
// --1225 and --12-25, each optionally with a time of day after a T or a
// blank. Two-digit years 00-29 are 2000-2029, 30-99 1930-1999. The years 0000
// and 1604 stand for no year (a phone keeps a birthday without one as
// 1604-12-25). Day and month must make a date of that year (29 February of a
// year-less date is one). Anything else is Text.
StoredDate readDate(std::string_view text, DateOrder order);

// True for the text of a date as readDate stores one: YYYYMMDD or --MMDD,
// a real day of the calendar.
bool isStoredDate(std::string_view text);

// A phone number's bytes (code page 437) for a field `width` bytes wide: as
// given when it fits; else without its formatting (blanks, brackets, full
// stops, hyphens and slashes), so that every digit and a leading + stay. When
// even that is too long, an extension after the number (x22, ext 22) is left
// out; what is still too long is the caller's to cut.
struct FittedPhone {
  std::string text;
  bool whole;  // only formatting was left out, and the text fits
};
FittedPhone fittedPhone(std::string_view number, size_t width);

}  // namespace maildeck
