#include "exchange/writers.h"

#include <array>
#include <cstring>
#include <string_view>


#include "data/file_set.h"
#include "exchange/text.h"
#include "platform/cp437.h"

namespace maildeck {

namespace {

constexpr const char* kColumns[] = {
    "Label Kind", "Label Title", "First Name", "Initial",    "Last Name",
    "Company",    "Address 1",   "Address 2",  "City",       "State",
    "Zip Code",   "Phone 1",     "Phone 2",    "Date 1",     "Date 2",
    "Associate",  "Comment 1",   "Comment 2",  "Categories", "Address Block",
};

}  // namespace

std::string csvHeader() {
  std::string out = "\xEF\xBB\xBF";
  bool first = true;
  for (const char* c : kColumns) {
    if (!first) out += ',';
    first = false;
    out += c;
  }
  out += "\r\n";
  return out;
}

namespace {

using L = LabelRecord;

// Text that must be quoted as a CSV field: one with a separator, a quote or
// a line break in it, a blank at either end, or a formula guard.
bool csvNeedsQuotes(std::string_view v, bool guard) {
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view(",\"\r\n;\t")) t[c] = true;
    return t;
  }();
  bool quote = guard || (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  for (size_t i = 0; i < v.size() && !quote; ++i)
    quote = kSpecial[static_cast<unsigned char>(v[i])];
  return quote;
}

bool formulaLead(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// Text as one CSV field at `out`, which has room for twice the text and 3
// bytes more: quoted where it must be, a quote written twice.
char* writeCsvField(char* out, std::string_view v) {
  bool guard = !v.empty() && formulaLead(v.front());
  if (!csvNeedsQuotes(v, guard)) {
    std::memcpy(out, v.data(), v.size());
    return out + v.size();
  }
  *out++ = '"';
  if (guard) *out++ = '\'';
  for (size_t q = v.find('"'); q != std::string_view::npos; q = v.find('"')) {
    std::memcpy(out, v.data(), q + 1);
    out += q + 1;
    *out++ = '"';  // a quote is written twice
    v.remove_prefix(q + 1);
  }
  std::memcpy(out, v.data(), v.size());
  out += v.size();
  *out++ = '"';
  return out;
}

// A record copied with room after it, so that 32 bytes can be read or
// copied from any field's start without a check.
struct PaddedRecord {
  explicit PaddedRecord(const LabelRecord& label) {
    std::memcpy(bytes, label.bytes.data(), FileSet::kLabelLength);
    std::memset(bytes + FileSet::kLabelLength, 0, kRecordSlack);
  }
  alignas(16) uint8_t bytes[FileSet::kLabelLength + kRecordSlack];
};

// A record where it lies, with kRecordSlack readable bytes after it.
struct RecordAt {
  const uint8_t* bytes;
};

// One stored field as it is written: its text without the blanks and zero
// bytes after it (and, for most fields, before it).
struct Field {
  const char* start;
  size_t length;
  uint32_t glyphs;  // bit i set: start[i] is not printable ASCII (written as its UTF-8 glyph)
  uint32_t quotes;  // bit i set: start[i] is a double quote
  bool separators;  // a comma, quote or semicolon in it
  std::string_view view() const { return {start, length}; }
};

inline __attribute__((always_inline)) Field scanField(RecordAt record, FieldSpec f,
                                                  bool dropLeadingBlanks) {
  ByteMasks m = masksOf(record.bytes + f.offset, f.width);
  uint32_t end = m.nonBlank ? 32 - static_cast<uint32_t>(__builtin_clz(m.nonBlank)) : 0;
  uint32_t begin =
      dropLeadingBlanks && m.nonBlank ? static_cast<uint32_t>(__builtin_ctz(m.nonBlank)) : 0;
  uint32_t range = end == 0 ? 0 : (end == 32 ? ~0u : (1u << end) - 1) & ~((1u << begin) - 1);
  const char* start = reinterpret_cast<const char*>(record.bytes) + f.offset + begin;
  return {start, end - begin, (m.glyph & range) >> begin, (m.quote & range) >> begin,
          (m.special & ~m.glyph & range) != 0};
}

// The field's bytes at `out`, each byte marked in `marks` (bit i for start[i])
// written in its place: a double quote twice, any other byte as its UTF-8
// glyph; the bytes between them are copied in runs. `start` must have 32
// bytes readable past the field's end and `out` room for 32 bytes more than
// 3 for each byte.
inline __attribute__((always_inline)) char* writeMarked(char* out, const char* start,
                                                        size_t length, uint32_t marks,
                                                        const Utf8Glyph* glyphs) {
  size_t at = 0;
  while (marks != 0) {
    size_t i = static_cast<size_t>(__builtin_ctz(marks));
    marks &= marks - 1;
    std::memcpy(out, start + at, 32);
    out += i - at;
    auto b = static_cast<uint8_t>(start[i]);
    if (b == '"') {
      out[0] = '"';
      out[1] = '"';
      out += 2;
    } else {
      std::memcpy(out, glyphs[b].bytes, 3);
      out += glyphs[b].length;
    }
    at = i + 1;
  }
  std::memcpy(out, start + at, 32);
  return out + (length - at);
}

// The field as one CSV field in UTF-8 at `out`, which has room for 32 bytes
// and 3 for each byte of the field: quoted where it must be, a quote written
// twice, a formula guard after the opening quote. The bytes that call for
// quoting are all ASCII, so the decision is taken on the stored bytes.
inline __attribute__((always_inline)) char* writeCsvField(char* out, const Field& f,
                                                          const Utf8Glyph* glyphs) {
  if (f.length == 0) return out;
  char lead = f.start[0];
  bool guard = formulaLead(lead);
  bool quote = guard || lead == ' ' || lead == '\0' || f.separators;
  if (quote) {
    *out++ = '"';
    if (guard) *out++ = '\'';
  }
  out = writeMarked(out, f.start, f.length, f.glyphs | f.quotes, glyphs);
  if (quote) *out++ = '"';
  return out;
}

// The lines the label prints with, in UTF-8, CR LF between them: name,
// company, street lines and city line of an address label (empty ones left
// out), or the text lines of a free-style label up to the last one used. Each
// double quote is written twice, as in a quoted CSV field; `mustQuote` is set
// when there is more than one line or a comma, quote or semicolon in them.
// Written at `out`, which has room for 3 bytes for each byte of the record
// and 32 more.
char* writeBlock(char* out, RecordAt record, bool isAddress, const Field (&address)[9],
                 const Utf8Glyph* glyphs, bool& mustQuote) {
  bool quote = false;
  auto lineBreak = [&out, &quote] {
    *out++ = '\r';
    *out++ = '\n';
    quote = true;
  };
  auto text = [&](const Field& f) {
    quote = quote || f.separators;
    out = writeMarked(out, f.start, f.length, f.glyphs | f.quotes, glyphs);
  };
  if (!isAddress) {
    Field lines[5];
    int last = 0;
    for (int i = 0; i < 5; ++i) {
      lines[i] = scanField(record, L::textLine(i + 1), false);
      if (lines[i].length > 0) last = i + 1;
    }
    for (int i = 0; i < last; ++i) {
      if (i > 0) lineBreak();
      text(lines[i]);
    }
    mustQuote = quote;
    return out;
  }
  bool first = true;
  // The name, company, street and city lines, each of the fields that are not
  // empty with a blank between them; the initial with a full stop.
  auto line = [&](int from, int to, bool initialDot) {
    bool any = false;
    for (int i = from; i <= to; ++i) any = any || address[i].length > 0;
    if (!any) return;
    if (!first) lineBreak();
    first = false;
    bool started = false;
    for (int i = from; i <= to; ++i) {
      if (address[i].length == 0) continue;
      if (started) *out++ = ' ';
      started = true;
      text(address[i]);
      if (initialDot && i == 1) *out++ = '.';
    }
  };
  line(0, 2, true);
  line(3, 3, false);
  line(4, 4, false);
  line(5, 5, false);
  line(6, 8, false);
  mustQuote = quote;
  return out;
}

// The block of lines as one CSV field at `out` (as writeCsvField writes its
// text), which has room for 6 bytes for each byte of the record.
char* writeCsvBlock(char* out, RecordAt record, bool isAddress,
                    const Field (&address)[9], const Utf8Glyph* glyphs) {
  // Written one byte in, where it stands when it is quoted with no guard.
  bool mustQuote = false;
  char* end = writeBlock(out + 1, record, isAddress, address, glyphs, mustQuote);
  size_t length = static_cast<size_t>(end - (out + 1));
  if (length == 0) return out;
  // A zero byte at the start was written as a blank; a line never ends in a
  // blank.
  char lead = out[1];
  bool guard = formulaLead(lead);
  if (!(mustQuote || guard || lead == ' ' || end[-1] == ' ')) {
    std::memmove(out, out + 1, length);
    return out + length;
  }
  if (guard) {
    std::memmove(out + 2, out + 1, length);
    out[1] = '\'';
    ++end;
  }
  out[0] = '"';
  *end++ = '"';
  return end;
}

// Room for a whole row's fields: every byte of the record as 3 bytes of UTF-8
// plus quotes, and the block of lines quoted with every byte doubled.
constexpr size_t kBlockRoom = 3 * FileSet::kLabelLength + 32;
constexpr size_t kFieldsRoom = 3 * FileSet::kLabelLength + 128;

}  // namespace

void appendCsvRow(TextBuffer& out, const LabelRecord& label,
                  const std::vector<std::string>& categoryNames) {
  PaddedRecord padded(label);
  CategoryText categories(categoryNames);
  appendCsvRow(out, padded.bytes, categories);
}

void appendCsvRow(TextBuffer& out, const uint8_t* bytes, CategoryText& categories) {
  std::string_view categoryCell = categories.csvCell(bytes + L::kCategoryFlags.offset);
  char* p = out.room(kFieldsRoom + 2 * kBlockRoom + categoryCell.size() + 16);
  RecordAt record{bytes};
  const Utf8Glyph* glyphs = utf8Glyphs();
  bool address = bytes[L::kLabelKind.offset] == L::kAddressKind;
  std::string_view kind = address ? "address," : "free-style,";
  std::memcpy(p, kind.data(), kind.size());
  p += kind.size();
  p = writeCsvField(p, scanField(record, L::kTitle, false), glyphs);
  static constexpr FieldSpec kAddressFields[] = {L::kFirstName, L::kInitial,  L::kLastName,
                                                 L::kCompany,   L::kAddress1, L::kAddress2,
                                                 L::kCity,      L::kState,    L::kZipCode};
  Field fields[9] = {};
  for (size_t i = 0; i < 9; ++i) {
    *p++ = ',';
    if (!address) continue;
    fields[i] = scanField(record, kAddressFields[i], true);
    p = writeCsvField(p, fields[i], glyphs);
  }
  static constexpr FieldSpec kShared[] = {L::kPhone1,    L::kPhone2,   L::kDate1,   L::kDate2,
                                          L::kAssociate, L::kComment1, L::kComment2};
  for (FieldSpec f : kShared) {
    *p++ = ',';
    p = writeCsvField(p, scanField(record, f, true), glyphs);
  }
  *p++ = ',';
  std::memcpy(p, categoryCell.data(), categoryCell.size());
  p += categoryCell.size();
  *p++ = ',';
  p = writeCsvBlock(p, record, address, fields, glyphs);
  *p++ = '\r';
  *p++ = '\n';
  out.grewTo(p);
}

size_t CategoryText::ticked(const uint8_t* flags) {
  size_t mask = 0;
  for (size_t k = 0; k < HeaderRecord::kCategories; ++k)
    mask |= static_cast<size_t>(flags[k] == 'T') << k;
  return mask;
}

std::string_view CategoryText::csvCell(const uint8_t* flags) {
  size_t mask = ticked(flags);
  if (!csvMade_[mask]) {
    std::string text;
    for (size_t k = 0; k < HeaderRecord::kCategories; ++k) {
      if (!(mask >> k & 1)) continue;
      if (!text.empty()) text += ';';
      text += names_[k];
    }
    std::string cell(2 * text.size() + 3, '\0');
    cell.resize(static_cast<size_t>(writeCsvField(cell.data(), text) - cell.data()));
    csv_[mask] = std::move(cell);
    csvMade_[mask] = true;
  }
  return csv_[mask];
}

namespace {

// A card being written in place: each content line goes straight to the
// output and is folded afterwards only when it is longer than a line may be.
class CardWriter {
 public:
  explicit CardWriter(char* at) : at_(at) {}

  void raw(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void raw(char c) { *at_++ = c; }
  void begin(std::string_view name) {
    line_ = at_;
    raw(name);
  }
  // A text value with its commas, semicolons, backslashes and line breaks
  // escaped.
  void escaped(std::string_view v) {
    static constexpr auto kEscaped = [] {
      std::array<bool, 256> t{};
      for (unsigned char c : std::string_view("\\,;\n\r")) t[c] = true;
      return t;
    }();
    while (!v.empty()) {
      // The run of bytes that are written as they are, in one piece.
      size_t run = 0;
      while (run < v.size() && !kEscaped[static_cast<unsigned char>(v[run])]) ++run;
      raw(v.substr(0, run));
      if (run == v.size()) return;
      char c = v[run];
      v.remove_prefix(run + 1);
      switch (c) {
        case '\\':
        case ',':
        case ';':
          *at_++ = '\\';
          *at_++ = c;
          break;
        case '\n':
          *at_++ = '\\';
          *at_++ = 'n';
          break;
        default:  // a CR is left out
          break;
      }
    }
  }
  // Ends the line begun last, folded at 75 bytes, never inside a UTF-8
  // sequence.
  void end() {
    if (at_ - line_ > 75) fold();
    *at_++ = '\r';
    *at_++ = '\n';
  }
  void property(std::string_view name, std::string_view value) {
    if (value.empty()) return;
    begin(name);
    raw(':');
    escaped(value);
    end();
  }
  char* at() const { return at_; }

 private:
  void fold() {
    std::string_view line = scratch_.assign(line_, at_);
    at_ = line_;
    size_t limit = 75;
    while (line.size() > limit) {
      size_t cut = limit;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      raw(line.substr(0, cut));
      raw("\r\n ");
      line.remove_prefix(cut);
      limit = 74;  // the leading blank counts
    }
    raw(line);
  }

  char* at_;
  char* line_ = nullptr;
  std::string scratch_;
};

// The values of one card, in UTF-8, wherever they are held: the strings of
// a contact, or a stored label's bytes (or the UTF-8 made from them).
struct CardValues {
  bool freeStyle = false;
  std::string_view title;
  std::string_view firstName, initial, lastName, company, address1, address2, city, state,
      zipCode;
  // The free-style lines up to the last one used.
  std::array<std::string_view, 5> lines;
  size_t lineCount = 0;
  std::string_view phone1, phone2, date1, date2, associate, comment1, comment2;
  const std::string_view* categories = nullptr;
  size_t categoryCount = 0;
  // Or the categories' whole content line, made beforehand.
  std::string_view categoryLine;
};

// The CATEGORIES line of a card that has any.
template <typename Names>
void writeCategories(CardWriter& w, const Names& names, size_t count) {
  if (count == 0) return;
  w.begin("CATEGORIES:");
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) w.raw(',');
    w.escaped(names[i]);
  }
  w.end();
}

// Room for a whole card: every value escaped (twice its length at most) and
// folded, used up to three times (a free-style label's lines are its name,
// its lines and its block), and the property names.
size_t cardRoom(size_t valueBytes) { return 6 * valueBytes + 1024; }

void writeCard(TextBuffer& out, const CardValues& c, size_t valueBytes) {
  CardWriter w(out.room(cardRoom(valueBytes)));
  w.raw("BEGIN:VCARD\r\nVERSION:3.0\r\n");
  if (c.freeStyle) {
    std::string_view fn = c.title;
    for (size_t i = 0; i < c.lineCount; ++i) {
      std::string_view t = trimmedView(c.lines[i]);
      if (!t.empty()) {
        fn = t;
        break;
      }
    }
    w.raw("N:;;;;\r\n");
    w.begin("FN:");
    w.escaped(fn);
    w.end();
    w.property("X-MAILDECK-TITLE", c.title);
    if (c.lineCount > 0) {
      w.begin("LABEL:");
      for (size_t i = 0; i < c.lineCount; ++i) {
        if (i > 0) w.raw("\\n");
        w.escaped(c.lines[i]);
      }
      w.end();
    }
  } else {
    w.begin("N:");
    w.escaped(c.lastName);
    w.raw(';');
    w.escaped(c.firstName);
    w.raw(';');
    w.escaped(c.initial);
    w.raw(";;");
    w.end();
    w.begin("FN:");
    char* empty = w.at();
    for (int i = 0; i < 3; ++i) {
      std::string_view part = i == 0 ? c.firstName : i == 1 ? c.initial : c.lastName;
      if (part.empty()) continue;
      if (w.at() > empty) w.raw(' ');
      w.escaped(part);
      if (i == 1) w.raw('.');
    }
    if (w.at() == empty) w.escaped(c.company);
    w.end();
    w.property("ORG", c.company);
    if (!c.address1.empty() || !c.address2.empty() || !c.city.empty() || !c.state.empty() ||
        !c.zipCode.empty()) {
      w.begin("ADR;TYPE=POSTAL:;;");
      w.escaped(c.address1);
      if (!c.address2.empty()) {
        w.raw("\\n");
        w.escaped(c.address2);
      }
      for (std::string_view part : {c.city, c.state, c.zipCode}) {
        w.raw(';');
        w.escaped(part);
      }
      w.raw(';');
      w.end();
    }
  }
  w.property("TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE1", c.phone1);
  w.property("TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE2", c.phone2);
  w.property(isCompactDate(c.date1) ? "BDAY" : "X-MAILDECK-DATE1", c.date1);
  w.property(isCompactDate(c.date2) ? "X-ANNIVERSARY" : "X-MAILDECK-DATE2", c.date2);
  w.property("X-MAILDECK-ASSOCIATE", c.associate);
  if (!c.comment2.empty()) {
    w.begin("NOTE:");
    w.escaped(c.comment1);
    w.raw("\\n");
    w.escaped(c.comment2);
    w.end();
  } else {
    w.property("NOTE", c.comment1);
  }
  if (!c.categoryLine.empty()) {
    w.raw(c.categoryLine);
  } else {
    writeCategories(w, c.categories, c.categoryCount);
  }
  w.raw("END:VCARD\r\n");
  out.grewTo(w.at());
}

}  // namespace

void appendVcard(TextBuffer& out, const Contact& c) {
  CardValues v;
  v.freeStyle = c.kind == Contact::Kind::FreeStyle;
  v.title = c.title;
  size_t values = c.title.size();
  std::string_view* fields[] = {&v.firstName, &v.initial,  &v.lastName, &v.company,
                                &v.address1,  &v.address2, &v.city,     &v.state,
                                &v.zipCode,   &v.phone1,   &v.phone2,   &v.date1,
                                &v.date2,     &v.associate, &v.comment1, &v.comment2};
  const std::string* from[] = {&c.firstName, &c.initial,  &c.lastName, &c.company,
                               &c.address1,  &c.address2, &c.city,     &c.state,
                               &c.zipCode,   &c.phone1,   &c.phone2,   &c.date1,
                               &c.date2,     &c.associate, &c.comment1, &c.comment2};
  for (size_t i = 0; i < std::size(fields); ++i) {
    *fields[i] = *from[i];
    values += from[i]->size();
  }
  for (const std::string& l : c.lines) values += l.size() + 1;
  if (v.freeStyle) {
    // The lines keep their places, blank ones included, up to the last one
    // with text.
    size_t last = c.lines.size();
    while (last > 0 && trimmedView(c.lines[last - 1]).empty()) --last;
    for (size_t i = 0; i < last; ++i) v.lines[i] = c.lines[i];
    v.lineCount = last;
  }
  std::vector<std::string_view> categories(c.categories.begin(), c.categories.end());
  for (const std::string& k : c.categories) values += k.size() + 1;
  v.categories = categories.data();
  v.categoryCount = categories.size();
  writeCard(out, v, values);
}

void appendVcard(TextBuffer& out, const LabelRecord& label,
                 const std::vector<std::string>& categoryNames) {
  PaddedRecord padded(label);
  CategoryText categories(categoryNames);
  appendVcard(out, padded.bytes, categories);
}

std::string_view CategoryText::vcardLine(const uint8_t* flags) {
  size_t mask = ticked(flags);
  if (!vcardMade_[mask]) {
    std::array<std::string_view, HeaderRecord::kCategories> ticks;
    size_t count = 0, bytes = 0;
    for (size_t k = 0; k < HeaderRecord::kCategories; ++k) {
      if (!(mask >> k & 1)) continue;
      ticks[count++] = names_[k];
      bytes += names_[k].size() + 1;
    }
    // Escaping at most doubles a name; folding adds 3 bytes to every 74.
    std::string line(3 * bytes + 64, '\0');
    CardWriter w(line.data());
    writeCategories(w, ticks, count);
    line.resize(static_cast<size_t>(w.at() - line.data()));
    vcard_[mask] = std::move(line);
    vcardMade_[mask] = true;
  }
  return vcard_[mask];
}

void appendVcard(TextBuffer& out, const uint8_t* bytes, CategoryText& categories) {
  RecordAt record{bytes};
  // UTF-8 made from fields that are not plain ASCII; plain ones are used
  // where they stand in the record.
  char converted[3 * FileSet::kLabelLength + 64];
  char* free = converted;
  auto value = [&](FieldSpec f) -> std::string_view {
    // Trailing blanks and zero bytes are left out; leading blanks are kept.
    Field field = scanField(record, f, false);
    if (field.glyphs == 0) return field.view();
    char* start = free;
    free = writeFromCp437(free, field.view());
    return {start, static_cast<size_t>(free - start)};
  };
  CardValues v;
  v.freeStyle = bytes[L::kLabelKind.offset] != L::kAddressKind;
  v.title = value(L::kTitle);
  if (v.freeStyle) {
    for (int i = 0; i < 5; ++i) {
      v.lines[static_cast<size_t>(i)] = value(L::textLine(i + 1));
      if (!v.lines[static_cast<size_t>(i)].empty()) v.lineCount = static_cast<size_t>(i) + 1;
    }
  } else {
    v.firstName = value(L::kFirstName);
    v.initial = value(L::kInitial);
    v.lastName = value(L::kLastName);
    v.company = value(L::kCompany);
    v.address1 = value(L::kAddress1);
    v.address2 = value(L::kAddress2);
    v.city = value(L::kCity);
    v.state = value(L::kState);
    v.zipCode = value(L::kZipCode);
  }
  v.phone1 = value(L::kPhone1);
  v.phone2 = value(L::kPhone2);
  v.date1 = value(L::kDate1);
  v.date2 = value(L::kDate2);
  v.associate = value(L::kAssociate);
  v.comment1 = value(L::kComment1);
  v.comment2 = value(L::kComment2);
  v.categoryLine = categories.vcardLine(bytes + L::kCategoryFlags.offset);
  writeCard(out, v, 3 * FileSet::kLabelLength + v.categoryLine.size());
}

}  // namespace maildeck
