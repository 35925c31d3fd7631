/*
 * Finds sheet templates by name or alias, checks that their sizes can be printed on and formats
 * lengths for messages. The size check stops at its first problem and gives it as a short phrase,
 * mostly with the figures in it. A lookup tries the built-in table, then a list that is loaded
 * from the template folders on first use and kept, with its refusals, for the rest of the run.
 */
#include "printing/sheet_templates.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "platform/ascii.h"

namespace maildeck {

namespace {

// How far a cell may stand over the page's edge or its neighbour in a file's
// figures, which are rounded.
constexpr double kSlackMm = 0.5;

bool answersTo(const SheetTemplate& t, std::string_view name) {
  if (equalsIgnoringCase(t.name, name)) return true;
  for (const std::string& alias : t.aliases) {
    if (equalsIgnoringCase(alias, name)) return true;
  }
  return false;
}

}  // namespace

std::string decimalText(double v, int places, bool keepZeros) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(places) << v;
  std::string text = s.str();
  // Without a point the zeros are part of the number: at 0 places "100" would be cut to "1".
  if (!keepZeros && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // -0.001 at two places is "-0.00", which the trimming leaves as "-0".
  if (text == "-0") text = "0";
  return text;
}

std::optional<std::string> sheetTemplateProblem(const SheetTemplate& t) {
  auto finite = [](double v) { return std::isfinite(v); };
  // This must come first: comparisons with NaN are false, so a NaN would pass the range checks
  // below.
  for (double v : {t.pageWidthMm, t.pageHeightMm, t.labelWidthMm, t.labelHeightMm, t.leftMm,
                   t.topMm, t.pitchXMm, t.pitchYMm}) {
    if (!finite(v)) return "a size that is not a number";
  }
  // From a label printer's narrowest roll to the widest plotter roll.
  if (t.pageWidthMm < 10 || t.pageHeightMm < 10 || t.pageWidthMm > 1500 || t.pageHeightMm > 1500) {
    return "page " + decimalText(t.pageWidthMm, 2) + " x " + decimalText(t.pageHeightMm, 2) + " mm";
  }
  if (t.columns < 1 || t.rows < 1 || t.columns > 100 || t.rows > 100) {
    return std::to_string(t.columns) + " x " + std::to_string(t.rows) + " cells";
  }
  if (t.labelWidthMm < 5 || t.labelHeightMm < 5) {
    return "label " + decimalText(t.labelWidthMm, 2) + " x " + decimalText(t.labelHeightMm, 2) +
           " mm";
  }
  // The pitch counts only where there is a second cell to step to.
  if ((t.columns > 1 && t.pitchXMm < t.labelWidthMm - kSlackMm) ||
      (t.rows > 1 && t.pitchYMm < t.labelHeightMm - kSlackMm)) {
    return "cells that overlap";
  }
  // The far edges of the last cell: three 60 mm columns, 62 mm apart from 10 mm, end at 10 + 2 *
  // 62 + 60 = 194 mm.
  double right = t.leftMm + (t.columns - 1) * t.pitchXMm + t.labelWidthMm;
  double bottom = t.topMm + (t.rows - 1) * t.pitchYMm + t.labelHeightMm;
  if (t.leftMm < -kSlackMm || t.topMm < -kSlackMm || right > t.pageWidthMm + kSlackMm ||
      bottom > t.pageHeightMm + kSlackMm) {
    return "cells off the page";
  }
  return std::nullopt;
}

namespace {

struct LoadedTemplates {
  std::vector<SheetTemplate> all;
  std::vector<std::string> refused;
};

const LoadedTemplates& loadedTemplates() {
  // Initialised once, on the first call, even if several threads make it; a later change to the
  // environment goes unseen.
  static const LoadedTemplates loaded = [] {
    LoadedTemplates l;
    l.all = loadSheetTemplates(templateFolders(std::getenv("XDG_DATA_DIRS")), &l.refused);
    return l;
  }();
  return loaded;
}

}  // namespace

const std::vector<SheetTemplate>& sheetTemplates() { return loadedTemplates().all; }

const std::vector<std::string>& sheetTemplateRefusals() { return loadedTemplates().refused; }

const SheetTemplate* findSheetTemplate(std::string_view nameOrAlias) {
  // The table first, without reading the template files for it.
  for (const SheetTemplate& t : builtInSheetTemplates()) {
    if (answersTo(t, nameOrAlias)) return &t;
  }
  for (const SheetTemplate& t : sheetTemplates()) {
    if (answersTo(t, nameOrAlias)) return &t;
  }
  return nullptr;
}

}  // namespace maildeck
