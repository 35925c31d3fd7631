#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace maildeck {

// One contact as read from an outside file or written to one, in UTF-8: the
// label's fields by name, before they are cut to their widths.
struct Contact {
  enum class Kind { Address, FreeStyle };

  int line = 0;  // the line of its file on which the contact starts
  Kind kind = Kind::Address;
  // A free-style label's title; an address label's only from the export's own
  // column or property, else it gets its title from its name.
  std::string title;

  std::string firstName, initial, lastName, company, address1, address2, city, state, zipCode;
  std::array<std::string, 5> lines;  // free-style labels
  std::string phone1, phone2, date1, date2, associate, comment1, comment2;
  std::vector<std::string> categories;
  // The numbers (1-9) of its categories, from the export's own column or
  // property: they count instead of the names where the set took the file's
  // numbers (CategoryMap::takeNumbers).
  std::vector<int> categoryNumbers;
  // Whether date 1 and date 2 came from an outside form (a birthday column,
  // BDAY), to be read as dates when the label is filed. Other date text is
  // the field's own (MAILDECK's export wrote it).
  std::array<bool, 2> dateToRead{};

  // Values the contact had that no field of a label takes (a third phone
  // number, a country, a second address).
  int unused = 0;

  bool empty() const;
};

// Trims spaces, tabs and line breaks from both ends.
std::string trimmed(std::string_view text);
inline std::string_view trimmedView(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0;
  size_t e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The lines of a free-style label from a block of text (split at LF, CR LF or
// CR): trailing blank lines dropped, each line without its trailing blanks,
// lines past the fifth unused.
void setFreeStyleLines(Contact& c, std::string_view text);
// The next free one of the two phone fields, else the value is unused.
void addPhone(Contact& c, std::string_view phone);
// Prefers date field `preferred` (1 or 2), else the other, else unused. The
// date is kept as given, to be read when filed (dateToRead).
void addDate(Contact& c, std::string_view date, int preferred);
// A note fills the two comment lines: its first two lines, or one long line
// wrapped at a word into the second comment.
void addNote(Contact& c, std::string_view note);
// The street lines of an address, line by line into address 1 and 2.
void addStreet(Contact& c, std::string_view street);
// A whole name ("Mary J. Smith") split into first name, initial and last name
// when the contact has no name yet.
void addFullName(Contact& c, std::string_view name);
// Category names from a list such as "Friends;Work", "Friends, Work" or
// "* myContacts ::: Friends".
void addCategoryList(Contact& c, std::string_view list);

// An ISO date in the 8 characters a date field holds: 1985-03-14 and
// 1985-03-14T10:00:00Z become 19850314, --03-14 becomes --0314. Any other text
// is left as it is.
std::string compactDate(std::string_view date);
// True for the forms compactDate makes (8 digits, or --MMDD).
bool isCompactDate(std::string_view date);

// The lines a label prints with, for mail merge: the name, company, street and
// city lines of an address label (each of their fields without its blanks,
// one blank between them, empty lines dropped), or the text lines of a
// free-style label up to the last one with text.
std::vector<std::string> addressBlock(const Contact& c);

}  // namespace maildeck
