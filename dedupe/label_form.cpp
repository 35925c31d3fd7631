/*
 * Reduces a label to text that can be compared: its fields are folded, packed back to back into
 * one string, and sound codes are taken from the result. The label's kind picks the path: an
 * address label is read field by field, a free-style label line by line, with a street and a ZIP
 * picked out of its text. The codes come last because they read through get(), which needs text_
 * and start_ filled.
 */
#include "dedupe/label_form.h"

#include <algorithm>
#include <vector>

#include "dedupe/similarity.h"

namespace maildeck {

namespace {

using L = LabelRecord;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A house number: digits, maybe with a letter after them (12A).
bool isHouseNumber(std::string_view word) {
  if (word.empty() || !isDigit(word[0])) return false;
  const size_t other = word.find_first_not_of("0123456789");
  // Only the last character may be something other than a digit: in 12A the first such character
  // is at 2, the last position, so it passes; 12AB and 5TH fail and stay part of the street.
  return other == std::string_view::npos || other == word.size() - 1;
}

std::string digitsOf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (isDigit(c)) out += c;
  }
  return out;
}

std::string joined(const std::vector<std::string>& words, size_t from) {
  std::string out;
  for (size_t i = from; i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

struct Street {
  std::string house, rest;
};

Street streetOf(std::string_view line) {
  std::vector<std::string> words = addressWords(line);
  if (words.empty()) return {};
  if (isHouseNumber(words[0])) return {words[0], joined(words, 1)};
  return {"", joined(words, 0)};
}

}  // namespace

LabelForm::LabelForm(const LabelRecord& label) {
  std::array<std::string, kFieldCount> f;
  if (label.labelKind() == L::kFreeStyleKind) {
    freeStyle_ = true;
    for (int line = 1; line <= 5; ++line) {
      const std::string text = label.get(L::textLine(line));
      std::string folded = foldedText(text);
      if (folded.empty()) continue;
      if (!f[kText].empty()) f[kText] += ' ';
      f[kText] += folded;
      Street street = streetOf(text);
      // The first line with both a number and words after it gives the street; a number alone,
      // such as a ZIP on its own line, is passed over.
      if (f[kHouse].empty() && !street.house.empty() && !street.rest.empty()) {
        f[kHouse] = street.house;
        f[kStreet] = street.rest;
      }
      // A ZIP ends the city line: five digits, maybe a hyphen and four more.
      const size_t last = folded.rfind(' ');
      std::string_view end = std::string_view(folded).substr(last == std::string::npos ? 0 : last + 1);
      if (line > 1 && (end.size() == 5 || end.size() == 9) && digitsOf(end).size() == end.size()) {
        f[kZip] = end.substr(0, 5);
      } else if (line > 1 && end.size() == 4 && last != std::string::npos) {
        // Folding turned the hyphen of 62704-1234 into a space, so the last four digits are a word
        // of their own and the five are looked for in the word before.
        std::string_view before = std::string_view(folded).substr(0, last);
        const size_t prior = before.rfind(' ');
        std::string_view five = before.substr(prior == std::string::npos ? 0 : prior + 1);
        if (five.size() == 5 && digitsOf(five).size() == 5 && digitsOf(end).size() == 4) f[kZip] = five;
      }
    }
  } else {
    f[kFirst] = foldedName(label.get(L::kFirstName));
    f[kInitial] = foldedName(label.get(L::kInitial));
    f[kLast] = foldedName(label.get(L::kLastName));
    f[kCompany] = joined(addressWords(label.get(L::kCompany)), 0);
    Street street = streetOf(label.get(L::kAddress1));
    f[kHouse] = street.house;
    f[kStreet] = street.rest;
    f[kUnit] = joined(addressWords(label.get(L::kAddress2)), 0);
    f[kCity] = foldedText(label.get(L::kCity));
    f[kState] = foldedName(label.get(L::kState));
    f[kZip] = digitsOf(label.get(L::kZipCode)).substr(0, 5);
  }
  std::string phone = digitsOf(label.get(L::kPhone1));
  if (phone.size() >= 7) f[kPhone] = phone.substr(phone.size() - 7);
  size_t size = 0;
  for (const std::string& s : f) size += s.size();
  text_.reserve(size);
  for (int i = 0; i < kFieldCount; ++i) {
    // Field i runs from start_[i] to start_[i + 1]: JON, no initial and SMITH give starts 0, 3, 3
    // and 8, so an empty field has two equal starts.
    start_[i] = static_cast<uint16_t>(text_.size());
    text_ += f[i];
  }
  start_[kFieldCount] = static_cast<uint16_t>(text_.size());

  std::array<std::string, kCodes> codes;
  if (freeStyle_) {
    std::string_view text = get(kText);
    for (std::string& code : codes) {
      // With no space left, end is the text's size, so the rest becomes empty and so do the codes
      // still to come.
      const size_t end = std::min(text.find(' '), text.size());
      code = soundex(text.substr(0, end));
      text = text.substr(std::min(end + 1, text.size()));
    }
  } else {
    codes[0] = soundex(get(kFirst));
    codes[1] = soundex(get(kLast));
    // A label for a company alone.
    if (codes[0].empty() && codes[1].empty()) codes[2] = soundex(foldedName(get(kCompany)));
  }
  for (size_t i = 0; i < codes.size(); ++i) {
    // A code is a letter and three digits, or nothing.
    std::copy_n(codes[i].begin(), std::min(codes[i].size(), codes_[i].size()), codes_[i].begin());
  }
}

}  // namespace maildeck
