/*
 * Turns label text into ZIP codes, then orders and groups labels by them. Text parsing goes
 * through one strict check, whether it comes from a ZIP field or the end of a free-style line.
 * Sorting and grouping use only the stored result, so each label's zip must be filled in first.
 */
#include "printing/zip_order.h"

#include <algorithm>

namespace maildeck {

namespace {

// True for empty text, so callers check the length first.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trimmedBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<ZipCode> usableZip(std::string_view text) {
  text = trimmedBlanks(text);
  if (text.size() == 5 && allDigits(text)) return ZipCode{std::string(text), ""};
  if (text.size() == 9 && allDigits(text)) {
    return ZipCode{std::string(text.substr(0, 5)), std::string(text.substr(5))};
  }
  if (text.size() == 10 && (text[5] == '-' || text[5] == ' ') && allDigits(text.substr(0, 5)) &&
      allDigits(text.substr(6))) {
    return ZipCode{std::string(text.substr(0, 5)), std::string(text.substr(6))};
  }
  return std::nullopt;
}

std::optional<ZipCode> labelZip(const LabelRecord& label) {
  if (label.labelKind() != LabelRecord::kFreeStyleKind) {
    return usableZip(label.get(LabelRecord::kZipCode));
  }
  for (int line = 5; line >= 1; --line) {
    const std::string text(trimmedBlanks(label.get(LabelRecord::textLine(line))));
    // The last word, or the last two ("62704 1234"), standing apart from
    // what comes before them.
    const size_t last = text.rfind(' ');
    const size_t start = last == std::string::npos ? 0 : last + 1;
    // A start below 2 means a single word; the guard keeps start - 2 from wrapping around. For "IL
    // 62704 1234", start is 9 and before is 2, so "62704 1234" is tried, then "1234".
    const size_t before = start < 2 ? std::string::npos : text.rfind(' ', start - 2);
    for (size_t from : {before == std::string::npos ? 0 : before + 1, start}) {
      if (std::optional<ZipCode> zip = usableZip(std::string_view(text).substr(from))) return zip;
    }
  }
  return std::nullopt;
}

void putInZipOrder(std::vector<RunLabel>& labels) {
  std::sort(labels.begin(), labels.end(), [&](const RunLabel& a, const RunLabel& b) {
    const int ka = a.zip ? 0 : 1, kb = b.zip ? 0 : 1;
    if (ka != kb) return ka < kb;
    if (a.zip && b.zip) {
      if (a.zip->five != b.zip->five) return a.zip->five < b.zip->five;
      // Plain string comparison works because the digits have fixed widths, and an empty plus4
      // sorts first.
      if (a.zip->plus4 != b.zip->plus4) return a.zip->plus4 < b.zip->plus4;
    }
    // std::sort isn't stable, so equal ZIPs need this tie-break to keep index order.
    return a.position < b.position;
  });
}

std::string zipGroup(const std::optional<ZipCode>& zip, int digits) {
  if (!zip) return "";
  // With 3 digits, "60614" gives "606"; zero or less gives "", merging with the labels without a
  // ZIP.
  return zip->five.substr(0, static_cast<size_t>(std::clamp(digits, 0, 5)));
}

}  // namespace maildeck
