#include "exchange/writers.h"

#include <array>
#include <string_view>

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

void appendCsvField(std::string& out, std::string_view v) {
  bool guard = !v.empty() && std::string_view("=+-@").find(v.front()) != std::string_view::npos;
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view(",\"\r\n;\t")) t[c] = true;
    return t;
  }();
  bool quote = guard || (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  for (size_t i = 0; i < v.size() && !quote; ++i)
    quote = kSpecial[static_cast<unsigned char>(v[i])];
  if (!quote) {
    out += v;
    return;
  }
  out += '"';
  if (guard) out += '\'';
  size_t start = 0;
  for (size_t q = v.find('"'); q != std::string_view::npos; q = v.find('"', q + 1)) {
    out.append(v.data() + start, q + 1 - start);
    out += '"';  // a quote is written twice
    start = q + 1;
  }
  out.append(v.data() + start, v.size() - start);
  out += '"';
}

// Appends a vCard text value with its commas, semicolons, backslashes and
// line breaks escaped.
void appendEscaped(std::string& out, std::string_view v) {
  size_t start = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c != '\\' && c != ',' && c != ';' && c != '\n' && c != '\r') continue;
    out.append(v.data() + start, i - start);
    start = i + 1;
    if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += '\\';
      out += c;
    }
  }
  out.append(v.data() + start, v.size() - start);
}

// Appends a content line folded at 75 bytes, never inside a UTF-8 sequence.
void appendLine(std::string& out, std::string_view line) {
  size_t limit = 75;
  while (line.size() > limit) {
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.data(), cut);
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = 74;  // the leading blank counts
  }
  out += line;
  out += "\r\n";
}

// A line being built: name, parameters, value parts.
std::string& lineBuffer() {
  thread_local std::string line;
  line.clear();
  return line;
}

void property(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  std::string& line = lineBuffer();
  line += name;
  line += ':';
  appendEscaped(line, value);
  appendLine(out, line);
}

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

// Appends code page 437 bytes as one CSV field in UTF-8, quoted and guarded
// as appendCsvField does it for text. The bytes that call for quoting are all
// ASCII, so the decision is taken on the stored bytes.
void appendCsvCp437(std::string& out, std::string_view bytes) {
  char lead = bytes.empty() ? 'x' : bytes.front();
  bool guard = lead == '=' || lead == '+' || lead == '-' || lead == '@';
  size_t plain = plainRun(bytes, true);
  bool quote = guard || lead == ' ' || lead == '\0';
  for (size_t i = plain; i < bytes.size() && !quote; ++i) {
    char c = bytes[i];
    quote = c == ',' || c == '"' || c == ';';
  }
  if (quote) out += guard ? "\"'" : "\"";
  out.append(bytes.data(), plain);
  size_t i = plain;
  while (i < bytes.size()) {
    size_t run = i;
    while (run < bytes.size() && static_cast<uint8_t>(bytes[run]) >= 32 &&
           static_cast<uint8_t>(bytes[run]) < 127 && bytes[run] != '"') {
      ++run;
    }
    out.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    auto b = static_cast<uint8_t>(bytes[run]);
    if (b == '"') {
      out += "\"\"";
    } else {
      appendUtf8(out, b == 0 ? U' ' : cp437Glyph(b));
    }
    i = run + 1;
  }
  if (quote) out += '"';
}

// The lines the label prints with, in UTF-8, CR LF between them: name,
// company, street lines and city line of an address label (empty ones left
// out), or the text lines of a free-style label up to the last one used.
void appendBlock(std::string& out, const LabelRecord& label) {
  if (label.labelKind() != L::kAddressKind) {
    int last = 5;
    while (last > 0 && stored(label, L::textLine(last)).empty()) --last;
    for (int i = 1; i <= last; ++i) {
      if (i > 1) out += "\r\n";
      appendFromCp437(out, stored(label, L::textLine(i)));
    }
    return;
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
    if (!first) out += "\r\n";
    first = false;
    bool started = false;
    for (size_t i = 0; i < count; ++i) {
      if (parts[i].empty()) continue;
      if (started) out += ' ';
      started = true;
      appendFromCp437(out, parts[i]);
      if (initialDot && i == 1) out += '.';
    }
  };
  line({L::kFirstName, L::kInitial, L::kLastName}, true);
  line({L::kCompany}, false);
  line({L::kAddress1}, false);
  line({L::kAddress2}, false);
  line({L::kCity, L::kState, L::kZipCode}, false);
}

}  // namespace

void appendCsvRow(std::string& out, const LabelRecord& label,
                  const std::vector<std::string>& categoryNames) {
  bool address = label.labelKind() == L::kAddressKind;
  out += address ? "address," : "free-style,";
  appendCsvCp437(out, stored(label, L::kTitle));
  static constexpr FieldSpec kAddressFields[] = {L::kFirstName, L::kInitial,  L::kLastName,
                                                 L::kCompany,   L::kAddress1, L::kAddress2,
                                                 L::kCity,      L::kState,    L::kZipCode};
  for (FieldSpec f : kAddressFields) {
    out += ',';
    if (address) appendCsvCp437(out, withoutLeadingBlanks(stored(label, f)));
  }
  static constexpr FieldSpec kShared[] = {L::kPhone1,    L::kPhone2,   L::kDate1,   L::kDate2,
                                          L::kAssociate, L::kComment1, L::kComment2};
  for (FieldSpec f : kShared) {
    out += ',';
    appendCsvCp437(out, withoutLeadingBlanks(stored(label, f)));
  }
  out += ',';
  thread_local std::string text;
  text.clear();
  const uint8_t* flags = label.bytes.data() + L::kCategoryFlags.offset;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (flags[k - 1] != 'T') continue;
    if (!text.empty()) text += ';';
    text += categoryNames[k - 1];
  }
  appendCsvField(out, text);
  out += ',';
  text.clear();
  appendBlock(text, label);
  appendCsvField(out, text);
  out += "\r\n";
}

void appendVcard(std::string& out, const Contact& c) {
  out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  if (c.kind == Contact::Kind::FreeStyle) {
    std::vector<std::string> block = addressBlock(c);
    std::string fn = c.title;
    for (const std::string& l : block) {
      if (!trimmed(l).empty()) {
        fn = trimmed(l);
        break;
      }
    }
    out += "N:;;;;\r\n";
    std::string& line = lineBuffer();
    line += "FN:";
    appendEscaped(line, fn);
    appendLine(out, line);
    property(out, "X-MAILDECK-TITLE", c.title);
    std::string label;
    for (size_t i = 0; i < block.size(); ++i) label += (i ? "\n" : "") + block[i];
    property(out, "LABEL", label);
  } else {
    std::string& n = lineBuffer();
    n += "N:";
    appendEscaped(n, c.lastName);
    n += ';';
    appendEscaped(n, c.firstName);
    n += ';';
    appendEscaped(n, c.initial);
    n += ";;";
    appendLine(out, n);
    std::string& fn = lineBuffer();
    fn += "FN:";
    size_t empty = fn.size();
    for (std::string_view part : {std::string_view(c.firstName), std::string_view(c.initial),
                                  std::string_view(c.lastName)}) {
      if (part.empty()) continue;
      if (fn.size() > empty) fn += ' ';
      appendEscaped(fn, part);
      if (part.data() == c.initial.data()) fn += '.';
    }
    if (fn.size() == empty) appendEscaped(fn, c.company);
    appendLine(out, fn);
    property(out, "ORG", c.company);
    if (!c.address1.empty() || !c.address2.empty() || !c.city.empty() || !c.state.empty() ||
        !c.zipCode.empty()) {
      std::string& adr = lineBuffer();
      adr += "ADR;TYPE=POSTAL:;;";
      appendEscaped(adr, c.address1);
      if (!c.address2.empty()) {
        adr += "\\n";
        appendEscaped(adr, c.address2);
      }
      for (const std::string* part : {&c.city, &c.state, &c.zipCode}) {
        adr += ';';
        appendEscaped(adr, *part);
      }
      adr += ';';
      appendLine(out, adr);
    }
  }
  property(out, "TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE1", c.phone1);
  property(out, "TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE2", c.phone2);
  property(out, isCompactDate(c.date1) ? "BDAY" : "X-MAILDECK-DATE1", c.date1);
  property(out, isCompactDate(c.date2) ? "X-ANNIVERSARY" : "X-MAILDECK-DATE2", c.date2);
  property(out, "X-MAILDECK-ASSOCIATE", c.associate);
  if (!c.comment2.empty()) {
    std::string& note = lineBuffer();
    note += "NOTE:";
    appendEscaped(note, c.comment1);
    note += "\\n";
    appendEscaped(note, c.comment2);
    appendLine(out, note);
  } else {
    property(out, "NOTE", c.comment1);
  }
  if (!c.categories.empty()) {
    std::string& cats = lineBuffer();
    cats += "CATEGORIES:";
    for (size_t i = 0; i < c.categories.size(); ++i) {
      if (i > 0) cats += ',';
      appendEscaped(cats, c.categories[i]);
    }
    appendLine(out, cats);
  }
  out += "END:VCARD\r\n";
}

}  // namespace maildeck
