#include "exchange/contact.h"

#include <array>
#include <string>
#include <vector>

#include "data/record.h"

namespace maildeck {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void useOrCount(Contact& c, std::string& field, std::string_view value) {
  std::string v = trimmed(value);
  if (v.empty()) return;
  if (field.empty()) {
    field = std::move(v);
  } else {
    ++c.unused;
  }
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

}  // namespace

bool Contact::empty() const {
  for (const std::string* f :
       {&title, &firstName, &initial, &lastName, &company, &address1, &address2, &city, &state,
        &zipCode, &phone1, &phone2, &date1, &date2, &associate, &comment1, &comment2}) {
    if (!f->empty()) return false;
  }
  for (const std::string& l : lines) {
    if (!l.empty()) return false;
  }
  return categories.empty();
}

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

namespace {

// The text up to the end of its last line with text: the empty or blank lines
// after that one left out. Nothing when no line has text.
std::string_view withoutBlankLinesAtTheEnd(std::string_view text) {
  size_t last = text.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) return {};
  size_t end = last;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  return text.substr(0, end);
}

// Hands each line of the text (split at LF, CR LF or CR) to `take`.
template <typename Take>
void forEachLine(std::string_view text, Take take) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    take(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  take(text.substr(start));
}

// A text's lines without the empty or blank lines that end it: how many
// there are, and the first two.
struct FirstLines {
  size_t count = 0;
  std::string_view first, second;
};

FirstLines firstLines(std::string_view text) {
  FirstLines out;
  std::string_view kept = withoutBlankLinesAtTheEnd(text);
  if (kept.empty()) return out;
  forEachLine(kept, [&out](std::string_view line) {
    if (out.count == 0) {
      out.first = line;
    } else if (out.count == 1) {
      out.second = line;
    }
    ++out.count;
  });
  return out;
}

}  // namespace

void setFreeStyleLines(Contact& c, std::string_view text) {
  std::string_view kept = withoutBlankLinesAtTheEnd(text);
  if (kept.empty()) return;
  size_t n = 0;
  forEachLine(kept, [&](std::string_view line) {
    if (n < c.lines.size()) {
      // Without its trailing blanks, as a field is stored.
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      c.lines[n].assign(line);
    } else {
      ++c.unused;
    }
    ++n;
  });
}

void addPhone(Contact& c, std::string_view phone) {
  std::string_view v = trimmedView(phone);
  if (v.empty()) return;
  if (c.phone1.empty()) {
    c.phone1.assign(v);
  } else if (c.phone2.empty()) {
    c.phone2.assign(v);
  } else {
    ++c.unused;
  }
}

void addDate(Contact& c, std::string_view date, int preferred) {
  std::string_view v = trimmedView(date);
  if (v.empty()) return;
  size_t first = preferred == 2 ? 1 : 0;
  std::array<std::string*, 2> fields = {&c.date1, &c.date2};
  if (fields[first]->empty()) {
    fields[first]->assign(v);
    c.dateToRead[first] = true;
  } else if (fields[1 - first]->empty()) {
    fields[1 - first]->assign(v);
    c.dateToRead[1 - first] = true;
  } else {
    ++c.unused;
  }
}

void addNote(Contact& c, std::string_view note) {
  constexpr size_t kCommentWidth = 30;
  FirstLines lines = firstLines(note);
  if (lines.count == 0) return;
  if (!c.comment1.empty() || !c.comment2.empty()) {
    // A second note only fills a comment line still free: the second, once
    // the first has text. Its first line with text goes there; every other
    // line is unused.
    if (c.comment2.empty() && !c.comment1.empty()) {
      FirstLines fromText = firstLines(trimmedView(note));
      c.comment2.assign(trimmedView(fromText.first));
      c.unused += static_cast<int>(fromText.count) - 1;
    } else {
      c.unused += static_cast<int>(lines.count);
    }
    return;
  }
  if (lines.count >= 2) {
    c.comment1.assign(trimmedView(lines.first));
    c.comment2.assign(trimmedView(lines.second));
    c.unused += static_cast<int>(lines.count) - 2;
    return;
  }
  // One line: wrapped at a word into the second comment when it is longer
  // than the first. The width counts characters; find the byte where the
  // 31st begins.
  std::string_view line = trimmedView(lines.first);
  size_t end = 0;
  size_t chars = 0;
  while (end < line.size() && chars < kCommentWidth) {
    ++end;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    ++chars;
  }
  if (end == line.size()) {
    c.comment1.assign(line);
    return;
  }
  // Wrap at the last space that leaves the first part within its field.
  size_t cut = line[end] == ' ' ? end : line.rfind(' ', end);
  if (cut == std::string_view::npos || cut == 0) cut = end;
  c.comment1.assign(trimmedView(line.substr(0, cut)));
  c.comment2.assign(trimmedView(line.substr(cut)));
}

void addStreet(Contact& c, std::string_view street) {
  // A street fills the address lines still free: a "Street 2" column beside
  // it may have filled the second one already.
  FirstLines lines = firstLines(street);
  if (lines.count == 0) return;
  if (!c.address1.empty()) {
    ++c.unused;
    return;
  }
  c.address1.assign(trimmedView(lines.first));
  size_t used = 1;
  if (lines.count > 1 && c.address2.empty()) {
    c.address2.assign(trimmedView(lines.second));
    used = 2;
  }
  c.unused += static_cast<int>(lines.count - used);
}

void addFullName(Contact& c, std::string_view name) {
  std::string full = trimmed(name);
  if (full.empty()) return;
  if (!c.firstName.empty() || !c.lastName.empty()) return;
  std::vector<std::string> words;
  size_t i = 0;
  while (i < full.size()) {
    while (i < full.size() && isBlank(full[i])) ++i;
    size_t start = i;
    while (i < full.size() && !isBlank(full[i])) ++i;
    if (i > start) words.push_back(full.substr(start, i - start));
  }
  c.lastName = words.back();
  if (words.size() == 1) return;
  c.firstName = words.front();
  if (words.size() >= 3) {
    useOrCount(c, c.initial, words[1]);
    c.unused += static_cast<int>(words.size()) - 3;
  }
}

void addCategoryList(Contact& c, std::string_view list) {
  std::string_view separator = ",";
  if (list.find(" ::: ") != std::string_view::npos) {
    separator = " ::: ";
  } else if (list.find(';') != std::string_view::npos) {
    separator = ";";
  }
  size_t start = 0;
  for (;;) {
    size_t end = list.find(separator, start);
    std::string_view name =
        trimmedView(list.substr(start, end == std::string_view::npos ? end : end - start));
    // Groups that mail services keep for themselves ("* starred") are no one's category.
    if (!name.empty() && !name.starts_with("* ")) c.categories.emplace_back(name);
    if (end == std::string_view::npos) break;
    start = end + separator.size();
  }
}

std::string compactDate(std::string_view date) {
  size_t t = date.find('T');
  std::string_view day = t == std::string_view::npos ? date : date.substr(0, t);
  if (day.size() == 10 && day[4] == '-' && day[7] == '-' && allDigits(day.substr(0, 4)) &&
      allDigits(day.substr(5, 2)) && allDigits(day.substr(8, 2))) {
    return {day[0], day[1], day[2], day[3], day[5], day[6], day[8], day[9]};
  }
  if (day.size() == 7 && day.substr(0, 2) == "--" && day[4] == '-' &&
      allDigits(day.substr(2, 2)) && allDigits(day.substr(5, 2))) {
    return {'-', '-', day[2], day[3], day[5], day[6]};
  }
  if (t != std::string_view::npos && isCompactDate(day)) return std::string(day);
  return std::string(date);
}

bool isCompactDate(std::string_view date) {
  if (date.size() == 8 && allDigits(date)) return true;
  return date.size() == 6 && date.substr(0, 2) == "--" && allDigits(date.substr(2));
}

std::vector<std::string> addressBlock(const Contact& c) {
  std::vector<std::string> out;
  if (c.kind == Contact::Kind::FreeStyle) {
    // Free-style lines keep their places, blank ones included, up to the last.
    size_t last = c.lines.size();
    while (last > 0 && trimmedView(c.lines[last - 1]).empty()) --last;
    out.assign(c.lines.begin(), c.lines.begin() + static_cast<ptrdiff_t>(last));
    return out;
  }
  // Each line is the fields that hold text, without their blanks, one blank
  // between them; empty lines are left out.
  auto line = [&out](std::initializer_list<const std::string*> parts,
                     const std::string* dotted = nullptr) {
    std::string text;
    for (const std::string* part : parts) {
      std::string_view field = trimmedView(*part);
      if (field.empty()) continue;
      if (!text.empty()) text += ' ';
      text += field;
      if (part == dotted) text += '.';
    }
    if (!text.empty()) out.push_back(std::move(text));
  };
  line({&c.firstName, &c.initial, &c.lastName}, &c.initial);
  line({&c.company});
  line({&c.address1});
  line({&c.address2});
  line({&c.city, &c.state, &c.zipCode});
  return out;
}

}  // namespace maildeck
