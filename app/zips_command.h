#pragma once

#include <string>
#include <vector>

#include "exchange/commands.h"
#include "printing/zip_order.h"

namespace maildeck {

// A 5-digit ZIP reached by this many labels makes a bundle of its own.
inline constexpr int kBundleLabels = 10;

// What "maildeck zips" counts, in ZIP order.
struct ZipCount {
  std::string zip;  // five digits
  int labels = 0;
};
struct PrefixCount {
  std::string prefix;  // the first three digits
  int labels = 0;
  std::vector<ZipCount> zips;
};
struct ZipCounts {
  std::vector<PrefixCount> prefixes;
  std::vector<std::string> withoutZip;  // titles, UTF-8, in index order
  int labels = 0;
  int zipCodes = 0;
  int bundles = 0;        // ZIPs of at least kBundleLabels labels
  int bundledLabels = 0;  // the labels in them
};

// The counts of labels that putInZipOrder has put in order.
ZipCounts countZips(const std::vector<RunLabel>& inZipOrder);

// What "maildeck zips" was given on its command line.
struct ZipsRequest {
  std::string categories;
  bool categoriesGiven = false;
  bool all = false;
  bool csv = false;
};

// "maildeck zips": the live labels (of the categories) counted by 5-digit ZIP
// and 3-digit prefix, the labels without a usable ZIP by title, and totals;
// writes nothing. Gives the exit status.
int runZips(BatchEnv& env, const std::string& base, const ZipsRequest& request);

}  // namespace maildeck
