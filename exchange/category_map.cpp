/*
 * Matches imported category names to the numbered categories of a header record held as a copy,
 * and turns each label's categories into a string of T and F flags. Names are reduced to a
 * comparison key, and an empty key marks a category as free, so the keys must change together with
 * the names in the header. When an export's own numbers are to count, they have to be taken before
 * any name claims a category. The free functions at the end write and read back the text forms of
 * names and numbers.
 */
#include "exchange/category_map.h"

#include <algorithm>

#include "exchange/contact.h"
#include "exchange/text.h"
#include "platform/ascii.h"

namespace maildeck {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CategoryMap::CategoryMap(const HeaderRecord& header) : header_(header) {
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) keys_[k - 1] = key(name(k));
}

std::string CategoryMap::nameIn(const HeaderRecord& header, int k) {
  std::string stored = header.get(HeaderRecord::categoryName(k));
  std::replace(stored.begin(), stored.end(), '\0', ' ');
  return rtrim(stored);
}

std::string CategoryMap::name(int k) const { return nameIn(header_, k); }

std::string CategoryMap::key(std::string_view name) { return upperCase(rtrim(std::string(name))); }

std::optional<int> CategoryMap::categoryFor(std::string_view utf8Name) {
  std::string_view given = trimmedView(utf8Name);
  if (given.empty()) return std::nullopt;
  if (auto it = known_.find(given); it != known_.end()) return it->second;
  std::optional<int> found = lookUp(given);
  // Refusals are kept too, so a name repeated on many labels is reported once. An answer stays
  // good because a category, once named, is never freed or renamed here.
  known_.emplace(std::string(given), found);
  return found;
}

// A name not looked up before.
std::optional<int> CategoryMap::lookUp(std::string_view given) {
  std::string plain = trimmed(toPlainAscii(given));
  // The cut comes after the change to ASCII, so it cannot split a UTF-8 character; it may leave a
  // blank at the end, hence the second trim.
  plain = rtrim(plain.substr(0, HeaderRecord::kNameWidth));
  if (plain.empty()) {
    nothingLeft_.emplace_back(given);
    return std::nullopt;
  }
  if (plain != given) madePlain_.emplace_back(given, plain);
  std::string wanted = key(plain);
  // All categories are searched before a free one is taken: with only 5 named "Work", "work" must
  // give 5 and not claim 1.
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (keys_[k - 1] == wanted) return k;
  }
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (!keys_[k - 1].empty()) continue;
    header_.set(HeaderRecord::categoryName(k), plain);
    keys_[k - 1] = wanted;
    return k;
  }
  // "Golf" and "GOLF" are looked up separately but share a key, so only the first spelling is
  // listed.
  if (refusedKeys_.insert(wanted).second) refused_.push_back(plain);
  return std::nullopt;
}

bool CategoryMap::takeNumbers(const std::array<std::string, HeaderRecord::kCategories>& utf8Names) {
  if (byNumber_) return true;
  // A single named category is enough to decline, before anything is written.
  for (const std::string& k : keys_) {
    if (!k.empty()) return false;
  }
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    std::string plain = trimmed(toPlainAscii(utf8Names[k - 1]));
    plain = rtrim(plain.substr(0, HeaderRecord::kNameWidth));
    if (plain.empty()) continue;
    header_.set(HeaderRecord::categoryName(k), plain);
    keys_[k - 1] = key(plain);
  }
  byNumber_ = true;
  return true;
}

std::string CategoryMap::flagsFor(const std::vector<std::string>& utf8Names,
                                  const std::vector<int>& numbers) {
  std::string flags;
  auto set = [&flags](int k) {
    // The string reaches only to the highest category set: 3 then 2 gives "FFT", then "FTT"; no
    // category leaves it empty.
    if (static_cast<int>(flags.size()) < k) flags.resize(static_cast<size_t>(k), 'F');
    flags[static_cast<size_t>(k - 1)] = 'T';
  };
  // Names are not looked up here, so they cannot claim a free category.
  if (byNumber_ && !numbers.empty()) {
    for (int k : numbers) {
      if (k >= 1 && k <= HeaderRecord::kCategories) set(k);
    }
    return flags;
  }
  for (const std::string& name : utf8Names) {
    if (std::optional<int> k = categoryFor(name)) set(*k);
  }
  return flags;
}

std::string categoryNamesText(const std::array<std::string, HeaderRecord::kCategories>& names) {
  std::string text;
  for (int k = 1; k <= HeaderRecord::kCategories; ++k) {
    if (names[k - 1].empty()) continue;
    if (!text.empty()) text += '\n';
    text += std::to_string(k) + ' ' + names[k - 1];
  }
  return text;
}

std::array<std::string, HeaderRecord::kCategories> categoryNamesFrom(std::string_view text) {
  std::array<std::string, HeaderRecord::kCategories> names;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // One line-end character goes at a time; CR LF leaves an empty line between, which the length
    // check below drops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = trimmedView(line);
    // "10 Ten" fails on its second character. A number given twice keeps the later name.
    if (line.size() >= 2 && line[0] >= '1' && line[0] <= '9' && line[1] == ' ')
      names[static_cast<size_t>(line[0] - '1')] = trimmed(line.substr(2));
  }
  return names;
}

std::string categoryNumbersText(const std::vector<int>& numbers) {
  std::string text;
  for (int k : numbers) text += (text.empty() ? "" : " ") + std::to_string(k);
  return text;
}

std::vector<int> categoryNumbersFrom(std::string_view text) {
  std::vector<int> numbers;
  size_t i = 0;
  while (i < text.size()) {
    if (!isDigit(text[i])) {
      ++i;
      continue;
    }
    int n = 0;
    while (i < text.size() && isDigit(text[i])) {
      // The cap keeps a long run of digits from overflowing while leaving it out of range.
      n = std::min(n * 10 + (text[i] - '0'), 100);
      ++i;
    }
    if (n >= 1 && n <= HeaderRecord::kCategories &&
        std::find(numbers.begin(), numbers.end(), n) == numbers.end())
      numbers.push_back(n);
  }
  return numbers;
}

}  // namespace maildeck
