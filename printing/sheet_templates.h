#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maildeck {

// A sheet of labels for a page printer: a grid of equal cells on a page, or one
// envelope a page. Lengths in millimetres, measured from the page's top-left
// corner.
struct SheetTemplate {
  std::string name;                  // "letter-30"
  // The makers' product codes ({"5160", "5260", ...}); a template file's sheet
  // also answers to the names of its equivalents ("avery-5260").
  std::vector<std::string> aliases;
  double pageWidthMm = 0, pageHeightMm = 0;
  int columns = 1, rows = 1;
  double labelWidthMm = 0, labelHeightMm = 0;
  double leftMm = 0, topMm = 0;      // the first cell's top-left corner
  double pitchXMm = 0, pitchYMm = 0; // from one cell to the next
  bool envelope = false;             // one envelope a page
  // Where the template comes from: empty for the built-in table, else the
  // template file's name.
  std::string source;
  std::string description;

  int cells() const { return columns * rows; }
};

// A length or a type size as messages and listings show it: `places`
// decimals, with trailing zeros dropped ("6", "1.25") unless they are kept
// for a column of figures ("63.0").
std::string decimalText(double v, int places, bool keepZeros = false);

// The built-in table, then the templates of the label designer's XML files
// in the folders templateFolders gives for $XDG_DATA_DIRS, where they are
// installed. Read once.
const std::vector<SheetTemplate>& sheetTemplates();
// What reading them refused, a line each: a template and why, or a file that
// was not read and why.
const std::vector<std::string>& sheetTemplateRefusals();
// By name or alias, in any letter case; the built-in table comes first.
// nullptr if none.
const SheetTemplate* findSheetTemplate(std::string_view nameOrAlias);

// The built-in table alone.
const std::vector<SheetTemplate>& builtInSheetTemplates();

// What is wrong with a template's sizes (one that is not a number, a page or a
// grid no printer takes, a label too small to print on, cells that overlap or
// stand off the page), or nothing when it can be printed on.
std::optional<std::string> sheetTemplateProblem(const SheetTemplate& t);

// A named paper size of the template files ("A4", "US-Letter").
struct PaperSize {
  std::string id;
  double widthMm = 0, heightMm = 0;
};

// A length of the template files ("2.625in", "63.5mm", "181.4", which is in
// points) in millimetres; nothing when it is not a length.
std::optional<double> parseTemplateLength(std::string_view text);

// The paper sizes of a paper-sizes file; sizes that cannot be read are left out.
std::vector<PaperSize> readPaperSizes(std::string_view xml);

// A4 and US Letter, which every folder of template files knows.
std::vector<PaperSize> builtInPaperSizes();

// A product code a template file gives as the same sheet as another template,
// which may itself be such an equivalent, of the same file or another.
struct EquivalentTemplate {
  std::string name;  // "avery-j8160"
  std::string part;  // "J8160"
  std::string of;    // "avery-7160"
  std::string source;
};

struct TemplateFile {
  std::vector<SheetTemplate> templates;
  // One line for each template that was refused, naming it and why.
  std::vector<std::string> refused;
  // Every equivalent the file gives, as given.
  std::vector<EquivalentTemplate> equivalents;
  // Those whose chain of equivalents leads out of the file.
  std::vector<EquivalentTemplate> elsewhere;
};

// The rectangular-label templates of one template file, with the product codes
// given as equivalents among their aliases. A template is refused when it has
// no brand or part, its sizes are missing or absurd or its paper is unknown;
// labels of other shapes (round, oval, disc) and sheets of several grids are
// left out. An equivalent goes with the sheet at the end of its chain of
// equivalents, which may come in any order: with a sheet left out or refused
// it goes unsaid, and it is refused when its chain goes round in a loop or
// takes more than 8 steps. A file that is not XML gives one refusal. `source`
// names the file in the templates and the refusals.
TemplateFile readTemplateFile(std::string_view xml, const std::vector<PaperSize>& papers,
                              const std::string& source);

// The largest template file or paper-sizes file that is read: 16 MB, some
// forty times the largest the label designer installs. A larger one is
// refused unread.
constexpr size_t kTemplateFileMaxBytes = size_t{16} << 20;

// The built-in table, then every *-templates.xml file of the folders given (each
// with the paper sizes of the paper-sizes.xml beside it, A4 and US Letter
// always). A name already taken is not taken again. An equivalent whose chain
// leads out of its file is followed through the other files' equivalents, and
// refused when it ends at no template file's sheet.
std::vector<SheetTemplate> loadSheetTemplates(const std::vector<std::string>& folders,
                                              std::vector<std::string>* refused = nullptr);

// The folders of template files for a value of $XDG_DATA_DIRS (nullptr when
// it is not set): libglabels-3.0/templates under each of its absolute entries
// (a relative one is to be ignored), or under /usr/local/share and /usr/share
// when it has none.
std::vector<std::string> templateFolders(const char* xdgDataDirs);

}  // namespace maildeck
