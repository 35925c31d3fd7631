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

// A field's bytes without the blanks (and never-written zero bytes) after it.
std::string_view stored(const LabelRecord& label, FieldSpec f) {
  const char* start = reinterpret_cast<const char*>(label.bytes.data()) + f.offset;
  return {start, lengthWithoutTrailingBlanks({start, static_cast<size_t>(f.width)})};
}

std::string_view withoutLeadingBlanks(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\0')) v.remove_prefix(1);
  return v;
}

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
  for (char c : v) {
    *out++ = c;
    if (c == '"') *out++ = '"';  // a quote is written twice
  }
  *out++ = '"';
  return out;
}

// Code page 437 bytes as one CSV field in UTF-8, quoted and guarded as
// writeCsvField does it for text, at `out`, which has room for 3 bytes for
// each byte and 3 more. The bytes that call for quoting are all ASCII, so the
// decision is taken on the stored bytes.
char* writeCsvCp437(char* out, std::string_view bytes) {
  char lead = bytes.empty() ? 'x' : bytes.front();
  bool guard = formulaLead(lead);
  size_t plain = plainRun(bytes, true);
  bool quote = guard || lead == ' ' || lead == '\0';
  for (size_t i = plain; i < bytes.size() && !quote; ++i) {
    char c = bytes[i];
    quote = c == ',' || c == '"' || c == ';';
  }
  if (quote) {
    *out++ = '"';
    if (guard) *out++ = '\'';
  }
  std::memcpy(out, bytes.data(), plain);
  out += plain;
  const Utf8Glyph* glyphs = utf8Glyphs();
  for (size_t i = plain; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b == '"') {
      *out++ = '"';
      *out++ = '"';
      continue;
    }
    std::memcpy(out, glyphs[b].bytes, 3);
    out += glyphs[b].length;
  }
  if (quote) *out++ = '"';
  return out;
}

// The lines the label prints with, in UTF-8, CR LF between them: name,
// company, street lines and city line of an address label (empty ones left
// out), or the text lines of a free-style label up to the last one used.
// Written at `out`, which has room for 3 bytes for each byte of the record.
char* writeBlock(char* out, const LabelRecord& label) {
  if (label.labelKind() != L::kAddressKind) {
    int last = 5;
    while (last > 0 && stored(label, L::textLine(last)).empty()) --last;
    for (int i = 1; i <= last; ++i) {
      if (i > 1) {
        *out++ = '\r';
        *out++ = '\n';
      }
      out = writeFromCp437(out, stored(label, L::textLine(i)));
    }
    return out;
  }
  bool first = true;
  auto line = [&](std::initializer_list<FieldSpec> fields, bool initialDot) {
    std::string_view parts[3];
    size_t count = 0;
    bool any = false;
    for (FieldSpec f : fields) {
      parts[count] = withoutLeadingBlanks(stored(label, f));
      any = any || !parts[count].empty();
      ++count;
    }
    if (!any) return;
    if (!first) {
      *out++ = '\r';
      *out++ = '\n';
    }
    first = false;
    bool started = false;
    for (size_t i = 0; i < count; ++i) {
      if (parts[i].empty()) continue;
      if (started) *out++ = ' ';
      started = true;
      out = writeFromCp437(out, parts[i]);
      if (initialDot && i == 1) *out++ = '.';
    }
  };
  line({L::kFirstName, L::kInitial, L::kLastName}, true);
  line({L::kCompany}, false);
  line({L::kAddress1}, false);
  line({L::kAddress2}, false);
  line({L::kCity, L::kState, L::kZipCode}, false);
  return out;
}

// Room for a whole row's fields: every byte of the record as 3 bytes of UTF-8
// plus quotes, and the block of lines quoted with every byte doubled.
constexpr size_t kBlockRoom = 3 * FileSet::kLabelLength + 32;
constexpr size_t kFieldsRoom = 3 * FileSet::kLabelLength + 128;

}  // namespace

void appendCsvRow(TextBuffer& out, const LabelRecord& label,
                  const std::vector<std::string>& categoryNames) {
  size_t names = 0;
  for (const std::string& n : categoryNames) names += n.size() + 1;
  char* p = out.room(kFieldsRoom + 2 * (kBlockRoom + names) + 16);
  bool address = label.labelKind() == L::kAddressKind;
  std::string_view kind = address ? "address," : "free-style,";
  std::memcpy(p, kind.data(), kind.size());
  p += kind.size();
  p = writeCsvCp437(p, stored(label, L::kTitle));
  static constexpr FieldSpec kAddressFields[] = {L::kFirstName, L::kInitial,  L::kLastName,
                                                 L::kCompany,   L::kAddress1, L::kAddress2,
                                                 L::kCity,      L::kState,    L::kZipCode};
  for (FieldSpec f : kAddressFields) {
    *p++ = ',';
    if (address) p = writeCsvCp437(p, withoutLeadingBlanks(stored(label, f)));
  }
  static constexpr FieldSpec kShared[] = {L::kPhone1,    L::kPhone2,   L::kDate1,   L::kDate2,
                                          L::kAssociate, L::kComment1, L::kComment2};
  for (FieldSpec f : kShared) {
    *p++ = ',';
    p = writeCsvCp437(p, withoutLeadingBlanks(stored(label, f)));
  }
  *p++ = ',';
  // The categories and the block are built after the row's end, in the room
  // already there, and then written as fields.
  char* text = p + names + kBlockRoom + 8;
  char* end = text;
  const uint8_t* flags = label.bytes.data() + L::kCategoryFlags.offset;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (flags[k - 1] != 'T') continue;
    if (end != text) *end++ = ';';
    const std::string& name = categoryNames[k - 1];
    std::memcpy(end, name.data(), name.size());
    end += name.size();
  }
  p = writeCsvField(p, std::string_view(text, static_cast<size_t>(end - text)));
  *p++ = ',';
  text = p + kBlockRoom + 8;
  end = writeBlock(text, label);
  p = writeCsvField(p, std::string_view(text, static_cast<size_t>(end - text)));
  *p++ = '\r';
  *p++ = '\n';
  out.grewTo(p);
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
    for (char c : v) {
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
        case '\r':
          break;
        default:
          *at_++ = c;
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

// Room for a whole card: every value escaped (twice its length at most) and
// folded, used up to three times (a free-style label's lines are its name,
// its lines and its block), and the property names.
size_t cardRoom(const Contact& c) {
  size_t values = c.title.size();
  for (const std::string* f :
       {&c.firstName, &c.initial, &c.lastName, &c.company, &c.address1, &c.address2, &c.city,
        &c.state, &c.zipCode, &c.phone1, &c.phone2, &c.date1, &c.date2, &c.associate,
        &c.comment1, &c.comment2}) {
    values += f->size();
  }
  for (const std::string& l : c.lines) values += l.size() + 1;
  for (const std::string& k : c.categories) values += k.size() + 1;
  return 6 * values + 1024;
}

}  // namespace

void appendVcard(TextBuffer& out, const Contact& c) {
  CardWriter w(out.room(cardRoom(c)));
  w.raw("BEGIN:VCARD\r\nVERSION:3.0\r\n");
  if (c.kind == Contact::Kind::FreeStyle) {
    std::vector<std::string> block = addressBlock(c);
    std::string fn = c.title;
    for (const std::string& l : block) {
      if (!trimmed(l).empty()) {
        fn = trimmed(l);
        break;
      }
    }
    w.raw("N:;;;;\r\n");
    w.begin("FN:");
    w.escaped(fn);
    w.end();
    w.property("X-MAILDECK-TITLE", c.title);
    std::string label;
    for (size_t i = 0; i < block.size(); ++i) label += (i ? "\n" : "") + block[i];
    w.property("LABEL", label);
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
    for (std::string_view part : {std::string_view(c.firstName), std::string_view(c.initial),
                                  std::string_view(c.lastName)}) {
      if (part.empty()) continue;
      if (w.at() > empty) w.raw(' ');
      w.escaped(part);
      if (part.data() == c.initial.data()) w.raw('.');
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
      for (const std::string* part : {&c.city, &c.state, &c.zipCode}) {
        w.raw(';');
        w.escaped(*part);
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
  if (!c.categories.empty()) {
    w.begin("CATEGORIES:");
    for (size_t i = 0; i < c.categories.size(); ++i) {
      if (i > 0) w.raw(',');
      w.escaped(c.categories[i]);
    }
    w.end();
  }
  w.raw("END:VCARD\r\n");
  out.grewTo(w.at());
}

}  // namespace maildeck
