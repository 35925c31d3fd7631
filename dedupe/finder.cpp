#include "dedupe/finder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string_view>

#include "dedupe/similarity.h"

namespace maildeck {

namespace {

using F = LabelForm;

// From `against` at similarity lo and below to `forIt` at hi and above, in
// a straight line between.
double graded(double s, double lo, double hi, double against, double forIt) {
  if (s >= hi) return forIt;
  if (s <= lo) return against;
  return against + (forIt - against) * (s - lo) / (hi - lo);
}

// Last names spelt as they sound (Smith, Smyth) count as nearly alike
// whatever their letters say.
double lastNameSimilarity(std::string_view a, std::string_view b) {
  if (a == b) return 1;
  double s = jaroWinkler(a, b);
  if (soundex(a) == soundex(b)) s = std::max(s, 0.93);
  return s;
}

double namesScore(std::string_view firstA, std::string_view lastA, std::string_view firstB,
                  std::string_view lastB) {
  double score = 0;
  if (!lastA.empty() && !lastB.empty()) {
    score += graded(lastNameSimilarity(lastA, lastB), 0.70, 0.93, -8, 4);
  }
  if (!firstA.empty() && !firstB.empty()) {
    if (firstA.size() == 1 || firstB.size() == 1) {
      // An initial for a first name.
      score += firstA[0] == firstB[0] ? 1 : -3;
    } else {
      // Another first name at the same address is another person of the
      // family: strong evidence against.
      score += graded(jaroWinkler(firstA, firstB), 0.70, 0.92, -12, 3);
    }
  }
  return score;
}

double addressScore(const LabelForm& a, const LabelForm& b) {
  auto both = [&](F::Field f) { return a.has(f) && b.has(f); };
  double score = 0;
  if (both(F::kHouse)) score += a.get(F::kHouse) == b.get(F::kHouse) ? 3 : -8;
  if (both(F::kStreet)) score += graded(jaroWinkler(a.get(F::kStreet), b.get(F::kStreet)), 0.70, 0.90, -3, 2.5);
  if (both(F::kUnit)) {
    // The flat's number tells ("Apt 4", "Apartment 4" and "# 4" are one).
    auto number = [](std::string_view unit) { return unit.substr(unit.rfind(' ') + 1); };
    score += number(a.get(F::kUnit)) == number(b.get(F::kUnit)) ? 1 : -10;
  }
  if (both(F::kCity)) score += graded(jaroWinkler(a.get(F::kCity), b.get(F::kCity)), 0.70, 0.90, -1.5, 1);
  if (both(F::kState)) score += a.get(F::kState) == b.get(F::kState) ? 0.5 : -1.5;
  if (both(F::kZip)) score += a.get(F::kZip) == b.get(F::kZip) ? 2.5 : -8;
  return score;
}

bool isNumber(std::string_view word) { return !word.empty() && word[0] >= '0' && word[0] <= '9'; }

void splitWords(std::string_view text, std::vector<std::string_view>& words,
                std::vector<std::string_view>& numbers) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view w = text.substr(at, end - at);
    if (!w.empty()) (isNumber(w) ? numbers : words).push_back(w);
    at = end + 1;
  }
}

// The words of a label as one text: a free-style label's lines, an address
// label's fields, both in short forms.
std::string wordsOf(const LabelForm& f) {
  std::string text;
  auto put = [&](std::string_view s) {
    if (s.empty()) return;
    if (!text.empty()) text += ' ';
    text += s;
  };
  if (f.freeStyle()) {
    for (std::string_view w : addressWords(f.get(F::kText))) put(w);  // short forms
    return text;
  }
  for (F::Field field : {F::kFirst, F::kInitial, F::kLast, F::kCompany, F::kHouse, F::kStreet,
                         F::kUnit, F::kCity, F::kState, F::kZip}) {
    put(f.get(field));
  }
  return text;
}

// Two labels compared as text: the share of words that agree (allowing for
// typing errors), and the numbers in them, which must agree exactly.
double textScore(const LabelForm& a, const LabelForm& b) {
  const std::string textA = wordsOf(a), textB = wordsOf(b);
  std::vector<std::string_view> wordsA, wordsB, numbersA, numbersB;
  splitWords(textA, wordsA, numbersA);
  splitWords(textB, wordsB, numbersB);
  if (wordsA.empty() || wordsB.empty()) return 0;
  std::vector<bool> taken(wordsB.size());
  int agreeing = 0;
  for (std::string_view w : wordsA) {
    double best = 0.88;
    size_t found = wordsB.size();
    for (size_t j = 0; j < wordsB.size(); ++j) {
      if (taken[j]) continue;
      double s = w == wordsB[j] ? 1 : jaroWinkler(w, wordsB[j]);
      if (s >= best) best = s, found = j;
    }
    if (found < wordsB.size()) taken[found] = true, ++agreeing;
  }
  const double share = 2.0 * agreeing / static_cast<double>(wordsA.size() + wordsB.size());
  double score = graded(share, 0.5, 0.9, -6, 8);
  if (!numbersA.empty() && !numbersB.empty()) {
    auto missing = [](const std::vector<std::string_view>& from, const std::vector<std::string_view>& in) {
      int n = 0;
      for (std::string_view x : from) n += std::find(in.begin(), in.end(), x) == in.end();
      return n;
    };
    const int differing = std::max(missing(numbersA, numbersB), missing(numbersB, numbersA));
    const int common = static_cast<int>(numbersA.size()) - missing(numbersA, numbersB);
    score += differing > 0 ? -8.0 * std::min(differing, 2) : 1.5 * std::min(common, 3);
  }
  return score;
}

// Between two candidates for one label, a score this much higher is a clear
// choice.
constexpr double kClearMargin = 2;

uint64_t hashOf(std::string_view key) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

double personScore(const LabelForm& a, const LabelForm& b) {
  if (a.freeStyle() || b.freeStyle()) return textScore(a, b);
  double names = namesScore(a.get(F::kFirst), a.get(F::kLast), b.get(F::kFirst), b.get(F::kLast));
  const double swapped =
      namesScore(a.get(F::kFirst), a.get(F::kLast), b.get(F::kLast), b.get(F::kFirst));
  names = std::max(names, swapped);
  double score = names + addressScore(a, b);
  if (a.has(F::kInitial) && b.has(F::kInitial) && a.get(F::kInitial) != b.get(F::kInitial)) score -= 2;
  const bool nameless = (!a.has(F::kFirst) && !a.has(F::kLast)) || (!b.has(F::kFirst) && !b.has(F::kLast));
  if (a.has(F::kCompany) && b.has(F::kCompany)) {
    // Without names the company is who the label is for.
    const double weight = nameless ? 4 : 1;
    score += graded(jaroWinkler(a.get(F::kCompany), b.get(F::kCompany)), 0.6, 0.9, -weight, weight);
  }
  if (a.has(F::kPhone) && b.has(F::kPhone)) score += a.get(F::kPhone) == b.get(F::kPhone) ? 2 : -0.5;
  return score;
}

double householdScore(const LabelForm& a, const LabelForm& b) {
  for (const LabelForm* f : {&a, &b}) {
    if (!f->has(F::kHouse) || !f->has(F::kStreet)) return 0;
  }
  return addressScore(a, b);
}

double scoreOf(MatchKind kind, const LabelForm& a, const LabelForm& b) {
  return kind == MatchKind::Person ? personScore(a, b) : householdScore(a, b);
}

std::vector<uint64_t> blockingKeys(MatchKind kind, const LabelForm& f) {
  std::vector<uint64_t> keys;
  const std::string_view zip = f.get(F::kZip), house = f.get(F::kHouse);
  const std::string_view street = f.get(F::kStreet).substr(0, 3);
  if (!house.empty() && !street.empty()) {
    if (!zip.empty()) keys.push_back(hashOf("A" + std::string(house) + "|" + std::string(street) + "|" + std::string(zip)));
    if (kind == MatchKind::Household) return keys;
  }
  if (kind == MatchKind::Household) return keys;
  // The sound codes of the names, either of which may be in the other's
  // place; a free-style label's first words stand for its name.
  std::array<std::string, 3> codes;
  if (f.freeStyle()) {
    std::string_view text = f.get(F::kText);
    for (std::string& code : codes) {
      const size_t end = std::min(text.find(' '), text.size());
      code = soundex(text.substr(0, end));
      text = text.substr(std::min(end + 1, text.size()));
    }
  } else {
    codes[0] = soundex(f.get(F::kFirst));
    codes[1] = soundex(f.get(F::kLast));
    // A label for a company alone.
    if (codes[0].empty() && codes[1].empty()) codes[2] = soundex(foldedName(f.get(F::kCompany)));
  }
  const std::string_view city = f.get(F::kCity).substr(0, 4);
  for (const std::string& code : codes) {
    if (code.empty()) continue;
    if (!zip.empty()) keys.push_back(hashOf(code + "Z" + std::string(zip)));
    if (!house.empty()) keys.push_back(hashOf(code + "H" + std::string(house)));
    if (!city.empty()) keys.push_back(hashOf(code + "C" + std::string(city)));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

int DuplicateIndex::add(LabelForm form) {
  const int place = size();
  for (uint64_t key : blockingKeys(kind_, form)) blocks_[key].push_back(place);
  forms_.push_back(std::move(form));
  return place;
}

std::vector<int32_t> DuplicateIndex::candidates(const LabelForm& form, int below) const {
  std::vector<int32_t> out;
  for (uint64_t key : blockingKeys(kind_, form)) {
    auto block = blocks_.find(key);
    if (block == blocks_.end() || block->second.size() > static_cast<size_t>(kMaxBlock)) continue;
    for (int32_t place : block->second) {
      if (place < below) out.push_back(place);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Match> DuplicateIndex::matchesOf(const LabelForm& form) const {
  std::vector<Match> matches;
  for (int32_t place : candidates(form, size())) {
    const double s = scoreOf(kind_, form, forms_[static_cast<size_t>(place)]);
    if (s >= kDuplicateThreshold) matches.push_back({place, s});
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Match& x, const Match& y) { return x.score > y.score; });
  return matches;
}

std::vector<DuplicatePair> DuplicateIndex::pairs() const {
  std::vector<DuplicatePair> found;
  for (int second = 0; second < size(); ++second) {
    const LabelForm& form = forms_[static_cast<size_t>(second)];
    for (int32_t first : candidates(form, second)) {
      const double s = scoreOf(kind_, forms_[static_cast<size_t>(first)], form);
      if (s >= kDuplicateThreshold) found.push_back({first, second, s});
    }
  }
  std::sort(found.begin(), found.end(), [](const DuplicatePair& x, const DuplicatePair& y) {
    if (x.score != y.score) return x.score > y.score;
    return std::pair(x.first, x.second) < std::pair(y.first, y.second);
  });
  return found;
}

std::vector<DuplicateGroup> groupPairs(const DuplicateIndex& index,
                                       const std::vector<DuplicatePair>& pairs) {
  const size_t places = static_cast<size_t>(index.size());
  std::vector<int> parent(places);
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int x) {
    while (parent[static_cast<size_t>(x)] != x) {
      parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
      x = parent[static_cast<size_t>(x)];
    }
    return x;
  };
  // The members of each group so far, kept at its root.
  std::vector<std::vector<int>> members(places);
  auto membersOf = [&](int r) -> std::vector<int>& {
    std::vector<int>& m = members[static_cast<size_t>(r)];
    if (m.empty()) m.push_back(r);
    return m;
  };
  std::vector<double> weakest(places, 0);
  // A label as like one of two plainly different people as the other (a copy
  // without its first name at a family's address) is left out: it could be
  // either of them.
  std::vector<std::vector<std::pair<int, double>>> partners(places);
  for (const DuplicatePair& p : pairs) {
    partners[static_cast<size_t>(p.first)].push_back({p.second, p.score});
    partners[static_cast<size_t>(p.second)].push_back({p.first, p.score});
  }
  std::vector<bool> ambiguous(places, false);
  for (size_t x = 0; x < places; ++x) {
    const auto& near = partners[x];
    for (size_t i = 0; i < near.size() && !ambiguous[x]; ++i) {
      for (size_t j = i + 1; j < near.size() && !ambiguous[x]; ++j) {
        if (std::abs(near[i].second - near[j].second) >= kClearMargin) continue;
        const double between = scoreOf(index.kind(), index.form(near[i].first), index.form(near[j].first));
        ambiguous[x] = between < kDuplicateThreshold / 2;
      }
    }
  }
  // Best first, so the pair that joins two parts is the weakest link so far.
  for (const DuplicatePair& p : pairs) {
    if (ambiguous[static_cast<size_t>(p.first)] || ambiguous[static_cast<size_t>(p.second)]) continue;
    const int a = root(p.first), b = root(p.second);
    if (a == b) continue;
    std::vector<int>& ma = membersOf(a);
    std::vector<int>& mb = membersOf(b);
    // A label that is like two others that are plainly not alike (a copy
    // without its first name at a family's address) joins the one it is
    // most like, not both.
    bool contradicted = false;
    for (int x : ma) {
      for (int y : mb) {
        if (scoreOf(index.kind(), index.form(x), index.form(y)) < kDuplicateThreshold / 2) contradicted = true;
      }
    }
    if (contradicted) continue;
    const int top = std::min(a, b), under = std::max(a, b);
    parent[static_cast<size_t>(under)] = top;
    std::vector<int>& kept = members[static_cast<size_t>(top)];
    std::vector<int>& gone = members[static_cast<size_t>(under)];
    kept.insert(kept.end(), gone.begin(), gone.end());
    std::vector<int>().swap(gone);
    weakest[static_cast<size_t>(top)] = p.score;
  }
  std::vector<DuplicateGroup> groups;
  for (size_t r = 0; r < places; ++r) {
    if (members[r].size() < 2) continue;
    std::sort(members[r].begin(), members[r].end());
    groups.push_back({std::move(members[r]), weakest[r]});
  }
  std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& x, const DuplicateGroup& y) {
    return x.score > y.score;
  });
  return groups;
}

}  // namespace maildeck
