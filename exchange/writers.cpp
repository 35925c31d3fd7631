#include "exchange/writers.h"

#include <string_view>

namespace maildeck {

namespace {

constexpr const char* kColumns[] = {
    "Label Kind", "Label Title", "First Name", "Initial",   "Last Name", "Company",
    "Address 1",  "Address 2",   "City",       "State",     "Zip Code",  "Phone 1",
    "Phone 2",    "Date 1",      "Date 2",     "Associate", "Comment 1", "Comment 2",
    "Categories", "Address Block",
};

void appendCsvField(std::string& out, std::string_view v) {
  bool guard = !v.empty() && std::string_view("=+-@").find(v.front()) != std::string_view::npos;
  bool quote = guard || (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  for (size_t i = 0; i < v.size() && !quote; ++i) {
    char c = v[i];
    quote = c == ',' || c == '"' || c == '\r' || c == '\n' || c == ';' || c == '\t';
  }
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

// Escapes a vCard text value.
std::string esc(std::string_view v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

// Folds a content line at 75 bytes, never inside a UTF-8 sequence.
void appendLine(std::string& out, std::string_view line) {
  size_t limit = 75;
  while (line.size() > limit) {
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(0, cut);
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = 74;  // the leading blank counts
  }
  out += line;
  out += "\r\n";
}

void property(std::string& out, std::string_view name, const std::string& value) {
  if (value.empty()) return;
  std::string line(name);
  line += ':';
  line += value;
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

void appendCsvRow(std::string& out, const Contact& c) {
  bool free = c.kind == Contact::Kind::FreeStyle;
  const std::string* fields[] = {&c.firstName, &c.initial, &c.lastName, &c.company, &c.address1,
                                 &c.address2,  &c.city,    &c.state,    &c.zipCode, &c.phone1,
                                 &c.phone2,    &c.date1,   &c.date2,    &c.associate, &c.comment1,
                                 &c.comment2};
  out += free ? "free-style," : "address,";
  appendCsvField(out, c.title);
  for (const std::string* f : fields) {
    out += ',';
    appendCsvField(out, *f);
  }
  out += ',';
  thread_local std::string names;
  names.clear();
  for (size_t i = 0; i < c.categories.size(); ++i) {
    if (i > 0) names += ';';
    names += c.categories[i];
  }
  appendCsvField(out, names);
  out += ',';
  thread_local std::string block;
  block.clear();
  appendAddressBlock(block, c, "\r\n");
  appendCsvField(out, block);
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
    appendLine(out, "FN:" + esc(fn));
    property(out, "X-MAILDECK-TITLE", esc(c.title));
    std::string label;
    for (size_t i = 0; i < block.size(); ++i) label += (i ? "\n" : "") + block[i];
    property(out, "LABEL", esc(label));
  } else {
    appendLine(out, "N:" + esc(c.lastName) + ";" + esc(c.firstName) + ";" + esc(c.initial) + ";;");
    std::string fn = c.firstName;
    if (!c.initial.empty()) fn += (fn.empty() ? "" : " ") + c.initial + ".";
    if (!c.lastName.empty()) fn += (fn.empty() ? "" : " ") + c.lastName;
    if (fn.empty()) fn = c.company;
    appendLine(out, "FN:" + esc(fn));
    property(out, "ORG", esc(c.company));
    if (!(c.address1 + c.address2 + c.city + c.state + c.zipCode).empty()) {
      std::string street = c.address1 + (c.address2.empty() ? "" : "\n" + c.address2);
      appendLine(out, "ADR;TYPE=POSTAL:;;" + esc(street) + ";" + esc(c.city) + ";" + esc(c.state) +
                          ";" + esc(c.zipCode) + ";");
    }
  }
  property(out, "TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE1", esc(c.phone1));
  property(out, "TEL;TYPE=VOICE;X-MAILDECK-FIELD=PHONE2", esc(c.phone2));
  property(out, isCompactDate(c.date1) ? "BDAY" : "X-MAILDECK-DATE1", esc(c.date1));
  property(out, isCompactDate(c.date2) ? "X-ANNIVERSARY" : "X-MAILDECK-DATE2", esc(c.date2));
  property(out, "X-MAILDECK-ASSOCIATE", esc(c.associate));
  if (!c.comment1.empty() || !c.comment2.empty()) {
    property(out, "NOTE", esc(c.comment2.empty() ? c.comment1 : c.comment1 + "\n" + c.comment2));
  }
  std::string categories;
  for (const std::string& name : c.categories) categories += (categories.empty() ? "" : ",") + esc(name);
  property(out, "CATEGORIES", categories);
  out += "END:VCARD\r\n";
}

}  // namespace maildeck
