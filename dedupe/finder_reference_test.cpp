// The finder's scores against a plain reference: every field weighed for
// every pair, both ways round for the names, each sound code worked out when
// it is needed. The finder leaves a pair early once it cannot reach the
// threshold and keeps what it can per label; what it gives must not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "dedupe/finder.h"
#include "dedupe/similarity.h"
#include "testing/people_generator.h"

namespace maildeck {
namespace {

using F = LabelForm;

namespace reference {

double graded(double s, double lo, double hi, double against, double forIt) {
  if (s >= hi) return forIt;
  if (s <= lo) return against;
  return against + (forIt - against) * (s - lo) / (hi - lo);
}

double lastNameSimilarity(std::string_view a, std::string_view b) {
  if (a == b) return 1;
  double s = jaroWinkler(a, b);
  if (soundex(a) == soundex(b)) s = std::max(s, 0.93);
  return s;
}

double namesScore(std::string_view firstA, std::string_view lastA, std::string_view firstB,
                  std::string_view lastB) {
  double score = 0;
  if (!lastA.empty() && !lastB.empty()) score += graded(lastNameSimilarity(lastA, lastB), 0.70, 0.93, -8, 4);
  if (!firstA.empty() && !firstB.empty()) {
    if (firstA.size() == 1 || firstB.size() == 1) {
      score += firstA[0] == firstB[0] ? 1 : -3;
    } else {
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
    auto number = [](std::string_view unit) { return unit.substr(unit.rfind(' ') + 1); };
    score += number(a.get(F::kUnit)) == number(b.get(F::kUnit)) ? 1 : -10;
  }
  if (both(F::kCity)) score += graded(jaroWinkler(a.get(F::kCity), b.get(F::kCity)), 0.70, 0.90, -1.5, 1);
  if (both(F::kState)) score += a.get(F::kState) == b.get(F::kState) ? 0.5 : -1.5;
  if (both(F::kZip)) score += a.get(F::kZip) == b.get(F::kZip) ? 2.5 : -8;
  return score;
}

// Address labels only (the generated list has no free-style ones).
double personScore(const LabelForm& a, const LabelForm& b) {
  double names = namesScore(a.get(F::kFirst), a.get(F::kLast), b.get(F::kFirst), b.get(F::kLast));
  names = std::max(names, namesScore(a.get(F::kFirst), a.get(F::kLast), b.get(F::kLast), b.get(F::kFirst)));
  double score = names + addressScore(a, b);
  if (a.has(F::kInitial) && b.has(F::kInitial) && a.get(F::kInitial) != b.get(F::kInitial)) score -= 2;
  const bool nameless = (!a.has(F::kFirst) && !a.has(F::kLast)) || (!b.has(F::kFirst) && !b.has(F::kLast));
  if (a.has(F::kCompany) && b.has(F::kCompany)) {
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
  return kind == MatchKind::Person ? reference::personScore(a, b) : reference::householdScore(a, b);
}

}  // namespace reference

// For each label, the labels before it it shares a blocking key with: those
// the index compares it with, as long as no key is more common than a block
// takes (the list is chosen so: a key left out would be compared with the
// labels asked about before it outgrew its block).
std::vector<std::set<int>> blockedEarlier(MatchKind kind, const std::vector<LabelForm>& forms) {
  std::map<uint64_t, std::vector<int>> blocks;
  for (size_t i = 0; i < forms.size(); ++i) {
    for (uint64_t key : blockingKeys(kind, forms[i])) blocks[key].push_back(static_cast<int>(i));
  }
  std::vector<std::set<int>> earlier(forms.size());
  for (const auto& [key, places] : blocks) {
    EXPECT_LE(places.size(), static_cast<size_t>(kMaxBlock));
    for (size_t j = 0; j < places.size(); ++j) {
      for (size_t i = 0; i < j; ++i) earlier[static_cast<size_t>(places[j])].insert(places[i]);
    }
  }
  return earlier;
}

TEST(FinderAgainstReference, ScoresPairsAndMatchesOfAGeneratedList) {
  const testing::GeneratedList list = testing::generatePeople(3000, 4);
  std::vector<LabelForm> forms;
  for (const LabelRecord& label : list.labels) forms.emplace_back(label);
  for (MatchKind kind : {MatchKind::Person, MatchKind::Household}) {
    SCOPED_TRACE(kind == MatchKind::Person ? "person" : "household");
    const std::vector<std::set<int>> earlier = blockedEarlier(kind, forms);
    // Every score to the last bit, both ways round: the pairs the index
    // compares, whose scores run from plainly different to the same, and a
    // spread of pairs that share nothing.
    std::vector<std::pair<size_t, size_t>> compared;
    for (size_t second = 0; second < forms.size(); ++second) {
      for (int first : earlier[second]) compared.push_back({static_cast<size_t>(first), second});
    }
    ASSERT_GT(compared.size(), 2000u);
    for (size_t i = 0; i + 997 < forms.size(); i += 3) compared.push_back({i, i + 997});
    for (const auto& [x, y] : compared) {
      ASSERT_EQ(scoreOf(kind, forms[x], forms[y]), reference::scoreOf(kind, forms[x], forms[y])) << x << " / " << y;
      ASSERT_EQ(scoreOf(kind, forms[y], forms[x]), reference::scoreOf(kind, forms[y], forms[x])) << y << " / " << x;
    }
    // The pairs the index finds, and what it answers about a label before it
    // is added, are those the reference scores at the threshold or above.
    DuplicateIndex index(kind);
    std::vector<DuplicatePair> expectedPairs;
    for (size_t second = 0; second < forms.size(); ++second) {
      std::vector<std::pair<int, double>> expectedMatches;
      for (int first : earlier[second]) {
        const double s = reference::scoreOf(kind, forms[static_cast<size_t>(first)], forms[second]);
        if (s >= kDuplicateThreshold) expectedPairs.push_back({first, static_cast<int>(second), s});
        const double asked = reference::scoreOf(kind, forms[second], forms[static_cast<size_t>(first)]);
        if (asked >= kDuplicateThreshold) expectedMatches.push_back({first, asked});
      }
      std::stable_sort(expectedMatches.begin(), expectedMatches.end(),
                       [](const auto& x, const auto& y) { return x.second > y.second; });
      std::vector<std::pair<int, double>> matches;
      for (const Match& m : index.matchesOf(forms[second])) matches.push_back({m.place, m.score});
      ASSERT_EQ(matches, expectedMatches) << "asking about " << second;
      ASSERT_EQ(index.hasMatch(forms[second]), !matches.empty()) << second;
      index.add(forms[second]);
    }
    std::sort(expectedPairs.begin(), expectedPairs.end(), [](const DuplicatePair& x, const DuplicatePair& y) {
      if (x.score != y.score) return x.score > y.score;
      return std::pair(x.first, x.second) < std::pair(y.first, y.second);
    });
    const std::vector<DuplicatePair> pairs = index.pairs();
    EXPECT_GT(pairs.size(), 300u);
    EXPECT_EQ(pairs, expectedPairs);
  }
}

}  // namespace
}  // namespace maildeck
