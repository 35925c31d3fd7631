#pragma once

#include <array>
#include <string>
#include <string_view>

#include "exchange/contact.h"
#include "platform/streams.h"

namespace maildeck {

// Writes contacts one after another to an output in one of the export's
// formats. The text is handed to the output in pieces of some tens of
// kilobytes as it is made; finish() hands over the rest.
class ContactWriter {
 public:
  explicit ContactWriter(ByteSink& out) : out_(out) {}
  virtual ~ContactWriter() = default;
  ContactWriter(const ContactWriter&) = delete;
  ContactWriter& operator=(const ContactWriter&) = delete;

  virtual void write(const Contact& c) = 0;
  void finish();

 protected:
  // Where a row or card is written; handed to the output once it is long.
  std::string& text() { return text_; }
  void written();

 private:
  ByteSink& out_;
  std::string text_;
};

// CSV for spreadsheets and mail merge: a UTF-8 byte-order mark, a header row,
// one row a contact with CR LF line ends, fields quoted where they must be. A
// value a spreadsheet would run as a formula (one starting with = + - or @)
// is written with an apostrophe in front, which the CSV import takes off
// again. Every field but the title is written without the blanks before it.
// MAILDECK's own columns bring the set back on import: Label Kind and Label
// Title, Category Numbers (the label's, "2 7") and Category Names (the set's
// nine, in the first row only, as categoryNamesText gives them). The last
// column holds the lines the label prints with (addressBlock).
class CsvWriter : public ContactWriter {
 public:
  // Writes the byte-order mark and the header row. `categoryNames` are the
  // set's names by number, blank where a category has none.
  CsvWriter(ByteSink& out, const std::array<std::string, 9>& categoryNames);
  void write(const Contact& c) override;

 private:
  std::string namesText_;  // for the first row
  bool first_ = true;
};

// One vCard 3.0 card a contact: the standard properties a contact has, and
// the X-MAILDECK properties that bring back what they cannot hold (the title
// of a label, X-MAILDECK-KIND:address on an address label's card, the
// associate, text in a date field, which phone field a number was in, the
// label's category numbers, and on the first card the set's nine category
// names). Lines are folded at 75 bytes, never inside a UTF-8 sequence.
class VcardWriter : public ContactWriter {
 public:
  VcardWriter(ByteSink& out, const std::array<std::string, 9>& categoryNames);
  void write(const Contact& c) override;

 private:
  std::string namesText_;  // for the first card
  bool first_ = true;
};

// A value as one CSV field: quoted where a separator, a quote, a line break
// or a blank at either end needs it, and with an apostrophe first where a
// spreadsheet would take it for a formula (=, +, -, @).
std::string csvField(std::string_view v);

}  // namespace maildeck
