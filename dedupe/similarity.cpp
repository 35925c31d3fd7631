#include "dedupe/similarity.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace maildeck {

namespace {

// The letters of the upper half of code page 437 without their accents, from
// byte 128; an empty entry is no letter (a sign, a line of a frame).
constexpr const char* kUpperHalf[128] = {
    "C", "U", "E", "A", "A", "A", "A", "C", "E", "E", "E", "I", "I", "I", "A", "A",   // 80
    "E", "AE", "AE", "O", "O", "O", "U", "U", "Y", "O", "U", "", "", "", "", "F",     // 90
    "A", "I", "O", "U", "N", "N", "", "", "", "", "", "", "", "", "", "",             // A0
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",                   // B0
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",                   // C0
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",                   // D0
    "", "SS", "", "", "", "", "", "", "", "", "", "", "", "", "", "",                 // E0
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",                   // F0
};

// What a folded word is written as in comparisons. Short forms map to
// themselves implicitly: only the long forms and other spellings are listed.
constexpr std::pair<std::string_view, std::string_view> kShortForms[] = {
    {"ALLEY", "ALY"}, {"APARTMENT", "APT"}, {"AV", "AVE"}, {"AVENUE", "AVE"}, {"AVN", "AVE"},
    {"BOUL", "BLVD"}, {"BOULEVARD", "BLVD"}, {"BUILDING", "BLDG"}, {"CIRCLE", "CIR"},
    {"COURT", "CT"}, {"CRESCENT", "CRES"}, {"DEPARTMENT", "DEPT"}, {"DRIVE", "DR"}, {"DRV", "DR"},
    {"EAST", "E"}, {"EXPRESSWAY", "EXPY"}, {"FLOOR", "FL"}, {"FORT", "FT"}, {"FREEWAY", "FWY"},
    {"HEIGHTS", "HTS"}, {"HIGHWAY", "HWY"}, {"LANE", "LN"}, {"MOUNT", "MT"}, {"MOUNTAIN", "MTN"},
    {"NORTH", "N"}, {"NORTHEAST", "NE"}, {"NORTHWEST", "NW"}, {"NUMBER", "NO"}, {"PARKWAY", "PKWY"},
    {"PLACE", "PL"}, {"PLAZA", "PLZ"}, {"POINT", "PT"}, {"ROAD", "RD"}, {"ROOM", "RM"},
    {"ROUTE", "RTE"}, {"SAINT", "ST"}, {"SOUTH", "S"}, {"SOUTHEAST", "SE"}, {"SOUTHWEST", "SW"},
    {"SQUARE", "SQ"}, {"STR", "ST"}, {"STREET", "ST"}, {"SUITE", "STE"}, {"TERRACE", "TER"},
    {"TRAIL", "TRL"}, {"TURNPIKE", "TPKE"}, {"WEST", "W"},
};
static_assert(std::is_sorted(std::begin(kShortForms), std::end(kShortForms)));

}  // namespace

std::string foldedText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  bool gap = false;  // a word break since the last letter kept
  auto put = [&](std::string_view letters) {
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += letters;
  };
  for (char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 'a' && b <= 'z') {
      const char upper = static_cast<char>(b - 'a' + 'A');
      put(std::string_view(&upper, 1));
    } else if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
      put(std::string_view(&ch, 1));
    } else if (b == '\'' || b == '.' || b == '`') {
      // Left out, joining what is either side: O'Brien, St., J.R.
    } else if (b >= 128 && *kUpperHalf[b - 128] != '\0') {
      put(kUpperHalf[b - 128]);
    } else {
      gap = true;
    }
  }
  return out;
}

std::string foldedName(std::string_view cp437) {
  std::string out = foldedText(cp437);
  std::erase(out, ' ');
  return out;
}

std::string_view shortForm(std::string_view word) {
  const auto* end = std::end(kShortForms);
  const auto* it = std::lower_bound(std::begin(kShortForms), end, word,
                                    [](const auto& entry, std::string_view w) { return entry.first < w; });
  return it != end && it->first == word ? it->second : word;
}

std::vector<std::string> addressWords(std::string_view cp437) {
  std::vector<std::string> words;
  const std::string folded = foldedText(cp437);
  for (size_t at = 0; at < folded.size();) {
    size_t end = folded.find(' ', at);
    if (end == std::string::npos) end = folded.size();
    words.emplace_back(shortForm(std::string_view(folded).substr(at, end - at)));
    at = end + 1;
  }
  return words;
}

double jaro(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1;
  if (a.empty() || b.empty()) return 0;
  if (a == b) return 1;
  // Labels' fields are at most 32 characters: which characters have found
  // their match fits a bit each in a word.
  constexpr size_t kMax = 64;
  a = a.substr(0, kMax);
  b = b.substr(0, kMax);
  const size_t window = std::max(a.size(), b.size()) / 2 - (std::max(a.size(), b.size()) >= 2 ? 1 : 0);
  uint64_t aMatched = 0, bMatched = 0;
  auto bit = [](size_t i) { return uint64_t{1} << i; };
  size_t matches = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const size_t from = i > window ? i - window : 0;
    const size_t to = std::min(b.size(), i + window + 1);
    for (size_t j = from; j < to; ++j) {
      if ((bMatched & bit(j)) != 0 || a[i] != b[j]) continue;
      aMatched |= bit(i);
      bMatched |= bit(j);
      ++matches;
      break;
    }
  }
  if (matches == 0) return 0;
  size_t outOfPlace = 0;
  for (size_t i = 0, j = 0; i < a.size(); ++i) {
    if ((aMatched & bit(i)) == 0) continue;
    while ((bMatched & bit(j)) == 0) ++j;
    if (a[i] != b[j]) ++outOfPlace;
    ++j;
  }
  const double m = static_cast<double>(matches);
  const double transpositions = static_cast<double>(outOfPlace / 2);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          (m - transpositions) / m) /
         3;
}

double jaroWinkler(std::string_view a, std::string_view b) {
  const double j = jaro(a, b);
  size_t prefix = 0;
  while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  return j + static_cast<double>(prefix) * 0.1 * (1 - j);
}

std::string soundex(std::string_view folded) {
  // The digit of each letter A-Z; '0' for the vowels and Y, which separate,
  // and '-' for H and W, which do not.
  constexpr std::string_view kDigits = "0123012-02245501262301-202";
  static_assert(kDigits.size() == 26);
  auto digitOf = [&](char c) { return kDigits[static_cast<size_t>(c - 'A')]; };
  if (folded.empty() || folded[0] < 'A' || folded[0] > 'Z') return "";
  std::string code(1, folded[0]);
  char last = digitOf(folded[0]);
  for (size_t i = 1; i < folded.size() && code.size() < 4; ++i) {
    const char c = folded[i];
    if (c < 'A' || c > 'Z') continue;
    const char d = digitOf(c);
    if (d == '-') continue;
    if (d != '0' && d != last) code += d;
    last = d;
  }
  code.resize(4, '0');
  return code;
}

}  // namespace maildeck
