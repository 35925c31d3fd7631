#include "exchange/writers.h"

#include <array>
#include <vector>

#include "exchange/category_map.h"
#include "exchange/stored_form.h"

namespace maildeck {

namespace {

// Text is handed to the output once this much of it is waiting.
constexpr size_t kPiece = 64 * 1024;

constexpr const char* kColumns[] = {
    "Label Kind", "Label Title",      "First Name",     "Initial",       "Last Name", "Company",
    "Address 1",  "Address 2",        "City",           "State",         "Zip Code",  "Phone 1",
    "Phone 2",    "Date 1",           "Date 2",         "Associate",     "Comment 1", "Comment 2",
    "Categories", "Category Numbers", "Category Names", "Address Block",
};

bool formulaLead(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// The bytes for which a CSV field is quoted: the separators, a quote and the
// line breaks.
constexpr std::array<bool, 256> kNeedQuotes = [] {
  std::array<bool, 256> table{};
  for (char c : {',', '"', ';', '\r', '\n', '\t'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// A CSV field must be quoted when it holds a separator, a quote or a line
// break, starts or ends with a blank, or is guarded against formulas.
bool csvNeedsQuotes(std::string_view v, bool guard) {
  if (guard || (!v.empty() && (v.front() == ' ' || v.back() == ' '))) return true;
  for (char c : v) {
    if (kNeedQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

void appendCsvField(std::string& out, std::string_view v) {
  bool guard = !v.empty() && formulaLead(v.front());
  if (!csvNeedsQuotes(v, guard)) {
    out += v;
    return;
  }
  out += '"';
  if (guard) out += '\'';
  for (size_t q = v.find('"'); q != std::string_view::npos; q = v.find('"')) {
    out.append(v.substr(0, q + 1));
    out += '"';  // a quote is written twice
    v.remove_prefix(q + 1);
  }
  out += v;
  out += '"';
}

std::string_view withoutLeadingBlanks(std::string_view v) {
  size_t start = v.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : v.substr(start);
}

}  // namespace

std::string csvField(std::string_view v) {
  std::string out;
  appendCsvField(out, v);
  return out;
}

void ContactWriter::written() {
  if (text_.size() < kPiece) return;
  out_.write(text_);
  text_.clear();
}

void ContactWriter::finish() {
  if (!text_.empty()) out_.write(text_);
  text_.clear();
}

CsvWriter::CsvWriter(ByteSink& out, const std::array<std::string, 9>& categoryNames)
    : ContactWriter(out) {
  // The names one a line, as the Address Block's lines are.
  for (char ch : categoryNamesText(categoryNames)) {
    if (ch == '\n') namesText_ += '\r';
    namesText_ += ch;
  }
  std::string& t = text();
  t += "\xEF\xBB\xBF";
  for (const char* column : kColumns) {
    if (column != kColumns[0]) t += ',';
    t += column;
  }
  t += "\r\n";
}

void CsvWriter::write(const Contact& c) {
  std::string& t = text();
  bool address = c.kind == Contact::Kind::Address;
  t += address ? "address," : "free-style,";
  appendCsvField(t, c.title);
  for (const std::string* f : {&c.firstName, &c.initial, &c.lastName, &c.company, &c.address1,
                               &c.address2, &c.city, &c.state, &c.zipCode}) {
    t += ',';
    if (address) appendCsvField(t, withoutLeadingBlanks(*f));
  }
  for (const std::string* f :
       {&c.phone1, &c.phone2, &c.date1, &c.date2, &c.associate, &c.comment1, &c.comment2}) {
    t += ',';
    appendCsvField(t, withoutLeadingBlanks(*f));
  }
  std::string categories;
  for (const std::string& name : c.categories) {
    if (!categories.empty()) categories += ';';
    categories += name;
  }
  t += ',';
  appendCsvField(t, categories);
  t += ',';
  appendCsvField(t, categoryNumbersText(c.categoryNumbers));
  t += ',';
  if (first_) appendCsvField(t, namesText_);
  first_ = false;
  std::vector<std::string> lines = addressBlock(c);
  std::string block;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) block += "\r\n";
    block += lines[i];
  }
  t += ',';
  appendCsvField(t, block);
  t += "\r\n";
  written();
}

namespace {

// The bytes a vCard text value escapes: backslashes, commas, semicolons and
// line breaks.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> table{};
  for (char c : {'\\', ',', ';', '\n', '\r'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// The content lines of one card, written at the end of `out`.
class CardLines {
 public:
  explicit CardLines(std::string& out) : out_(out) {}

  void begin(std::string_view name) {
    start_ = out_.size();
    out_ += name;
  }
  void raw(std::string_view text) { out_ += text; }
  // A text value with its backslashes, commas, semicolons and line breaks
  // escaped.
  void escaped(std::string_view v) {
    size_t i = 0;
    while (i < v.size()) {
      // The bytes up to the next one to escape go in one piece.
      size_t run = i;
      while (run < v.size() && !kEscaped[static_cast<unsigned char>(v[run])]) ++run;
      out_.append(v, i, run - i);
      if (run == v.size()) return;
      char c = v[run];
      if (c == '\n') {
        out_ += "\\n";
      } else if (c != '\r') {  // a CR is left out
        out_ += '\\';
        out_ += c;
      }
      i = run + 1;
    }
  }
  // Ends the line begun last, folded where it is longer than 75 bytes: each
  // further piece on a line of its own after a blank, which counts.
  void end() {
    if (out_.size() - start_ > 75) {
      std::string whole = out_.substr(start_);
      out_.resize(start_);
      std::string_view line = whole;
      size_t limit = 75;
      while (line.size() > limit) {
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out_ += line.substr(0, cut);
        out_ += "\r\n ";
        line.remove_prefix(cut);
        limit = 74;
      }
      out_ += line;
    }
    out_ += "\r\n";
  }
  void property(std::string_view name, std::string_view value) {
    if (value.empty()) return;
    begin(name);
    raw(":");
    escaped(value);
    end();
  }

 private:
  std::string& out_;
  size_t start_ = 0;
};

void writeFreeStyle(CardLines& card, const Contact& c) {
  // The lines keep their places, blank ones included, up to the last one
  // with text.
  size_t count = c.lines.size();
  while (count > 0 && trimmedView(c.lines[count - 1]).empty()) --count;
  // A card's name is the first line with text, else the title.
  std::string_view name = c.title;
  for (size_t i = 0; i < count; ++i) {
    if (!trimmedView(c.lines[i]).empty()) {
      name = trimmedView(c.lines[i]);
      break;
    }
  }
  card.raw("N:;;;;\r\n");
  card.begin("FN:");
  card.escaped(name);
  card.end();
  card.property("X-MAILDECK-TITLE", c.title);
  if (count == 0) return;
  card.begin("LABEL:");
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) card.raw("\\n");
    card.escaped(c.lines[i]);
  }
  card.end();
}

void writeAddress(CardLines& card, const Contact& c) {
  card.raw("X-MAILDECK-KIND:address\r\n");
  card.property("X-MAILDECK-TITLE", c.title);
  card.begin("N:");
  card.escaped(c.lastName);
  card.raw(";");
  card.escaped(c.firstName);
  card.raw(";");
  card.escaped(c.initial);
  card.raw(";;");
  card.end();
  // The whole name, the initial with a full stop; else the company.
  card.begin("FN:");
  bool named = false;
  for (const std::string* part : {&c.firstName, &c.initial, &c.lastName}) {
    if (part->empty()) continue;
    if (named) card.raw(" ");
    card.escaped(*part);
    if (part == &c.initial) card.raw(".");
    named = true;
  }
  if (!named) card.escaped(c.company);
  card.end();
  card.property("ORG", c.company);
  if (c.address1.empty() && c.address2.empty() && c.city.empty() && c.state.empty() &&
      c.zipCode.empty())
    return;
  card.begin("ADR;TYPE=POSTAL:;;");
  card.escaped(c.address1);
  if (!c.address2.empty()) {
    card.raw("\\n");
    card.escaped(c.address2);
  }
  for (const std::string* part : {&c.city, &c.state, &c.zipCode}) {
    card.raw(";");
    card.escaped(*part);
  }
  card.raw(";");
  card.end();
}

}  // namespace

VcardWriter::VcardWriter(ByteSink& out, const std::array<std::string, 9>& categoryNames)
    : ContactWriter(out), namesText_(categoryNamesText(categoryNames)) {}

void VcardWriter::write(const Contact& c) {
  CardLines card(text());
  card.raw("BEGIN:VCARD\r\nVERSION:3.0\r\n");
  if (c.kind == Contact::Kind::FreeStyle) {
    writeFreeStyle(card, c);
  } else {
    writeAddress(card, c);
  }
  card.property("TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE1", c.phone1);
  card.property("TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE2", c.phone2);
  // A date in its stored form is a birthday or anniversary; other text in a
  // date field comes back as it was.
  card.property(isStoredDate(c.date1) ? "BDAY" : "X-MAILDECK-DATE1", c.date1);
  card.property(isStoredDate(c.date2) ? "X-ANNIVERSARY" : "X-MAILDECK-DATE2", c.date2);
  card.property("X-MAILDECK-ASSOCIATE", c.associate);
  if (!c.comment2.empty()) {
    card.begin("NOTE:");
    card.escaped(c.comment1);
    card.raw("\\n");
    card.escaped(c.comment2);
    card.end();
  } else {
    card.property("NOTE", c.comment1);
  }
  if (!c.categories.empty()) {
    card.begin("CATEGORIES:");
    for (const std::string& name : c.categories) {
      if (&name != &c.categories.front()) card.raw(",");
      card.escaped(name);
    }
    card.end();
  }
  card.property("X-MAILDECK-CATEGORY-NUMBERS", categoryNumbersText(c.categoryNumbers));
  if (first_) {
    // Even a set without names says so: its labels keep their numbers.
    card.begin("X-MAILDECK-CATEGORY-NAMES:");
    card.escaped(namesText_);
    card.end();
    first_ = false;
  }
  card.raw("END:VCARD\r\n");
  written();
}

}  // namespace maildeck
