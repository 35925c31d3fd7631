/*
 * Runs the template file readers on small XML texts and on folders made for each test, and
 * compares the templates, aliases and refusal lines that come out. Short builders make a sheet or
 * an equivalent, and read() wraps them in a document with two known paper sizes. Lengths and
 * single files come first, then whole folders, written to a temporary directory and loaded after
 * the built-in table. Files that could hang a load or swamp the memory are loaded in a forked
 * child before the test process loads them itself. The last test needs the installed template
 * files and is skipped without them.
 */
#include "printing/sheet_templates.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "testing/harness.h"

namespace maildeck {
namespace {

constexpr double kInch = 25.4;

TEST(SheetTemplateLengths, UnitsOfTheTemplateFiles) {
  struct Case {
    const char* text;
    std::optional<double> mm;
  };
  // A bare number is in points, 72 to the inch, and blanks may stand around the number and before
  // the unit. "nan" and "inf" are numbers to from_chars, so it is the finite check that turns them
  // away. "1.2.3mm" is read as 1.2 and leaves ".3mm", which is no unit, just as "1inch" leaves
  // "inch".
  for (Case c : std::vector<Case>{{"2.625in", 2.625 * kInch},
                                  {"63.5mm", 63.5},
                                  {"1.5cm", 15},
                                  {"72pt", kInch},
                                  {"72", kInch},
                                  {"0 pt", 0},
                                  {" 1in ", kInch},
                                  {"1pc", kInch / 6},
                                  {"", std::nullopt},
                                  {"in", std::nullopt},
                                  {"3 furlongs", std::nullopt},
                                  {"1e3mm", 1000},
                                  {"3.9e-16pt", 3.9e-16 * kInch / 72},
                                  {"nan", std::nullopt},
                                  {"inf", std::nullopt},
                                  {"1inch", std::nullopt},
                                  {"1.2.3mm", std::nullopt}}) {
    std::optional<double> got = parseTemplateLength(c.text);
    // Once both agree on having a value, testing got is enough to read c.mm as well.
    ASSERT_EQ(got.has_value(), c.mm.has_value()) << c.text;
    if (got) {
      // The tolerance is far larger than 3.9e-16pt, so that case shows only that the exponent is
      // read with the number; otherwise "e-16pt" would be left over as an unknown unit.
      EXPECT_NEAR(*got, *c.mm, 1e-9) << c.text;
    }
  }
}

// The papers that read() knows by id. A template naming any other must give its own width and
// height, or it is refused.
const std::vector<PaperSize> kPapers{{"A4", 210, 297}, {"US-Letter", 215.9, 279.4}};

// Adds the root element, so a test writes only its Template nodes. The source name set here is the
// one that the expected refusal lines carry.
TemplateFile read(const std::string& templates) {
  return readTemplateFile("<?xml version=\"1.0\"?>\n<Glabels-templates>\n" + templates +
                              "</Glabels-templates>\n",
                          kPapers, "test-templates.xml");
}

// One Acme label on A4, and Acme sheets given as the same as another.
std::string acmeSheet(const std::string& part) {
  // Passes the size checks: the one cell runs from 10 to 70 mm across and from 10 to 40 mm down.
  // No dx or dy is given, so the reader takes the label's width and height as the pitch.
  return "<Template brand=\"Acme\" part=\"" + part +
         "\" size=\"A4\"><Label-rectangle id=\"0\" width=\"60mm\" height=\"30mm\"><Layout "
         "nx=\"1\" ny=\"1\" x0=\"10mm\" y0=\"10mm\"/></Label-rectangle></Template>\n";
}
// The reader puts the brand before both parts, so acmeEquiv("3", "2") makes acme-3 the same as
// acme-2.
std::string acmeEquiv(const std::string& part, const std::string& of) {
  return "<Template brand=\"Acme\" part=\"" + part + "\" equiv=\"" + of + "\"/>\n";
}

TEST(SheetTemplateFile, ARectangularSheetAndItsEquivalents) {
  // The two sheets get their page sizes in different ways: US-Letter is found among the known
  // papers, while "Other" is not, so the node's own width and height are read.
  TemplateFile file = read(R"(
  <Template brand="Avery" part="5160" size="US-Letter" _description="Address Labels">
    <Meta category="label"/>
    <Label-rectangle id="0" width="2.625in" height="1in" round="0.0625in">
      <Markup-margin size="0.0625in"/>
      <Layout nx="3" ny="10" x0="0.15625in" y0="0.5in" dx="2.78125in" dy="1in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Avery" part="5260" equiv="5160"/>
  <Template brand="Zweck Form" part="3475" size="Other" width="210mm" height="297mm">
    <Label-rectangle id="0" width="70mm" height="36mm">
      <Layout nx="3" ny="8" y0="4.5mm" dx="70mm" dy="36mm"/>
    </Label-rectangle>
  </Template>
)");
  EXPECT_TRUE(file.refused.empty());
  ASSERT_EQ(file.templates.size(), 2u);
  const SheetTemplate& avery = file.templates[0];
  EXPECT_EQ(avery.name, "avery-5160");
  // The sheet's own part comes first, then the full name and the part of each equivalent.
  EXPECT_EQ(avery.aliases, (std::vector<std::string>{"5160", "avery-5260", "5260"}));
  EXPECT_EQ(avery.description, "Address Labels");
  EXPECT_EQ(avery.source, "test-templates.xml");
  EXPECT_FALSE(avery.envelope);
  EXPECT_NEAR(avery.pageWidthMm, 215.9, 1e-9);
  EXPECT_EQ(avery.columns, 3);
  EXPECT_EQ(avery.rows, 10);
  // Inches times 25.4: 2.625 gives 66.675 mm, 0.15625 gives 3.96875 mm and 2.78125 gives 70.64375
  // mm.
  EXPECT_NEAR(avery.labelWidthMm, 66.675, 1e-9);
  EXPECT_NEAR(avery.leftMm, 3.96875, 1e-9);
  EXPECT_NEAR(avery.topMm, 12.7, 1e-9);
  EXPECT_NEAR(avery.pitchXMm, 70.64375, 1e-9);
  const SheetTemplate& zweck = file.templates[1];
  // The blank in the brand becomes a dash, as the one between brand and part is.
  EXPECT_EQ(zweck.name, "zweck-form-3475");
  EXPECT_NEAR(zweck.pageHeightMm, 297, 1e-9);
  EXPECT_EQ(zweck.leftMm, 0);  // x0 left out
  EXPECT_NEAR(zweck.topMm, 4.5, 1e-9);
}

// herma-10801 is given as the same as herma-4608, which is the same as
// herma-4102: a chain ends at the sheet with the layout, in whatever order the
// file lists its links, or with the sheet it ends at when that is left out.
TEST(SheetTemplateFile, AnEquivalentOfAnEquivalentIsTheSheetAtTheEndOfItsChain) {
  // Equivalents 3 and 2 stand before sheet 1 and still reach it, because links are followed only
  // after the whole file is read. Sheet R is round and is left out, so R2 and R1 end at a known
  // name that has no template: they are dropped, with no refusal and nothing put in elsewhere.
  TemplateFile file = read(acmeEquiv("3", "2") + acmeEquiv("2", "1") + acmeSheet("1") +
                           acmeEquiv("4", "3") + acmeEquiv("R2", "R1") + acmeEquiv("R1", "R") +
                           R"(<Template brand="Acme" part="R" size="A4">
    <Label-round id="0" radius="20mm"><Layout nx="2" ny="2" x0="10mm" y0="10mm" dx="50mm" dy="50mm"/></Label-round>
  </Template>)");
  EXPECT_EQ(file.refused, std::vector<std::string>{});
  EXPECT_TRUE(file.elsewhere.empty());
  ASSERT_EQ(file.templates.size(), 1u);
  // Aliases are added in the order the file lists the equivalents, 3, 2 and 4, not in the order of
  // the chain.
  EXPECT_EQ(file.templates[0].aliases,
            (std::vector<std::string>{"1", "acme-3", "3", "acme-2", "2", "acme-4", "4"}));
}

TEST(SheetTemplateFile, EquivalentsInALoopOrTooLongAChainAreRefused) {
  struct Case {
    std::string xml;
    std::vector<std::string> refused;
  };
  // What stands between the template's name and the reason in a refusal from read().
  const std::string s = " (test-templates.xml): ";
  // Each equivalent is followed from its own name, so a loop of two gives two lines. A line begins
  // with the equivalent's name, then lists the names passed through up to the first that comes
  // round again.
  const std::vector<Case> cases{
      {acmeEquiv("A", "A"), {"acme-a" + s + "equivalents in a loop: acme-a, acme-a"}},
      {acmeEquiv("A", "B") + acmeEquiv("B", "A"),
       {"acme-a" + s + "equivalents in a loop: acme-a, acme-b, acme-a",
        "acme-b" + s + "equivalents in a loop: acme-b, acme-a, acme-b"}},
      // One that leads into a loop is refused with it.
      {acmeEquiv("X", "P") + acmeEquiv("P", "Q") + acmeEquiv("Q", "P"),
       {"acme-x" + s + "equivalents in a loop: acme-x, acme-p, acme-q, acme-p",
        "acme-p" + s + "equivalents in a loop: acme-p, acme-q, acme-p",
        "acme-q" + s + "equivalents in a loop: acme-q, acme-p, acme-q"}},
  };
  for (const Case& c : cases) {
    // Sheet Z shows that a loop costs only the equivalents that run into it: the sheet is still
    // read, and it gains no alias from them.
    TemplateFile file = read(c.xml + acmeSheet("Z"));
    EXPECT_EQ(file.refused, c.refused) << c.xml;
    EXPECT_TRUE(file.elsewhere.empty()) << c.xml;
    ASSERT_EQ(file.templates.size(), 1u) << c.xml;
    EXPECT_EQ(file.templates[0].aliases, std::vector<std::string>{"Z"}) << c.xml;
  }

  // Sheet 0 and equivalents 1 to 9, each the same as the one before it: eight
  // steps from an equivalent to its sheet are taken, nine are not.
  std::string chain = acmeSheet("0");
  // Equivalent 8 passes through the names 7 down to 0, eight in all, and the eighth is the sheet.
  // Equivalent 9 has used up its eight names at 1, which is still an equivalent, so it is refused.
  for (int i = 1; i <= 9; ++i) chain += acmeEquiv(std::to_string(i), std::to_string(i - 1));
  TemplateFile file = read(chain);
  ASSERT_EQ(file.templates.size(), 1u);
  // The sheet's own part, and a name and a part for each of equivalents 1 to 8: 17 aliases.
  EXPECT_EQ(file.templates[0].aliases.size(), 1u + 2 * 8);
  EXPECT_EQ(file.templates[0].aliases.back(), "8");
  EXPECT_EQ(file.refused,
            std::vector<std::string>{"acme-9" + s + "a chain of more than 8 equivalents"});
}

TEST(SheetTemplateFile, MissingOrAbsurdSizesAreRefusedNamingTheTemplate) {
  struct Case {
    std::string xml;
    std::string says;
  };
  // Takes the attributes of the page, the label and the layout apart, so that a case can spoil one
  // of them and keep the other two good.
  auto sheet = [](const std::string& page, const std::string& label, const std::string& layout) {
    return "<Template brand=\"B\" part=\"P\" " + page + "><Label-rectangle id=\"0\" " + label +
           "><Layout " + layout + "/></Label-rectangle></Template>";
  };
  const std::string a4 = "size=\"A4\"";
  const std::string label = "width=\"60mm\" height=\"30mm\"";
  // With the 60 x 30 mm label this fits on A4: 10 + 2 * 62 + 60 = 194 mm across and 10 + 8 * 30 +
  // 30 = 280 mm down. A case that changes one figure therefore fails for that figure alone.
  const std::string grid = "nx=\"3\" ny=\"9\" x0=\"10mm\" y0=\"10mm\" dx=\"62mm\" dy=\"30mm\"";
  // The reader takes the page, the label and the layout in that order and checks the sizes
  // together last. 1e400 does not fit a double, nor 99999999999 an int, so both fail while being
  // parsed. A 50 mm pitch is too short for 60 mm labels. Starting at 30 mm, the last column ends
  // at 30 + 2 * 62 + 60 = 214 mm on a page of 210 mm.
  const std::vector<Case> cases{
      {sheet("", label, grid), "page size missing"},
      {sheet("size=\"Other\"", label, grid), "page size missing"},
      {sheet("size=\"Other\" width=\"210mm\"", label, grid), "page size missing"},
      {sheet("size=\"A7-ish\"", label, grid), "paper size A7-ish unknown"},
      {sheet("size=\"Other\" width=\"9000mm\" height=\"297mm\"", label, grid), "page 9000 x 297"},
      {sheet("size=\"Other\" width=\"-210mm\" height=\"297mm\"", label, grid), "page -210 x 297"},
      {sheet(a4, "height=\"30mm\"", grid), "label width missing"},
      {sheet(a4, "width=\"sixty\" height=\"30mm\"", grid), "label width missing or not a length"},
      {sheet(a4, "width=\"0mm\" height=\"30mm\"", grid), "label 0 x 30 mm"},
      {sheet(a4, "width=\"1e400mm\" height=\"30mm\"", grid), "label width"},
      {sheet(a4, label, "ny=\"9\" dx=\"62mm\" dy=\"30mm\""), "layout nx missing"},
      {sheet(a4, label, "nx=\"3.5\" ny=\"9\" dx=\"62mm\" dy=\"30mm\""), "layout nx missing"},
      {sheet(a4, label, "nx=\"0\" ny=\"9\" dx=\"62mm\" dy=\"30mm\""), "0 x 9 cells"},
      {sheet(a4, label, "nx=\"3\" ny=\"99999999999\" dx=\"62mm\" dy=\"30mm\""), "layout ny"},
      {sheet(a4, label, "nx=\"3\" ny=\"9\" x0=\"wide\" dx=\"62mm\" dy=\"30mm\""), "layout x0"},
      {sheet(a4, label, "nx=\"3\" ny=\"9\" x0=\"10mm\" dx=\"50mm\" dy=\"30mm\""),
       "cells that overlap"},
      {sheet(a4, label, "nx=\"3\" ny=\"9\" x0=\"30mm\" y0=\"10mm\" dx=\"62mm\" dy=\"30mm\""),
       "cells off the page"},
      {sheet(a4, label, "nx=\"3\" ny=\"9\" x0=\"-3mm\" dx=\"62mm\" dy=\"30mm\""),
       "cells off the page"},
      {"<Template brand=\"B\" part=\"P\" size=\"A4\"><Label-rectangle id=\"0\" " + label +
           "/></Template>",
       "no layout"},
      {"<Template part=\"P\" size=\"A4\"/>", "a template without brand or part"},
  };
  for (const Case& c : cases) {
    TemplateFile file = read(c.xml);
    EXPECT_TRUE(file.templates.empty()) << c.xml;
    // One line and no more, because the reader leaves a template at its first problem.
    ASSERT_EQ(file.refused.size(), 1u) << c.xml;
    // Looks for a part of the line, since some cases give only the beginning of the reason.
    EXPECT_NE(file.refused[0].find(c.says), std::string::npos) << file.refused[0];
    // Refusals are listed one to a line, so none may hold a line break.
    EXPECT_EQ(file.refused[0].find('\n'), std::string::npos);
  }
}

TEST(SheetTemplateFile, RoundLabelsAreLeftOutAndBrokenFilesSaySo) {
  // The first sheet is left out for its round labels and CD for its second layout. Far is
  // rectangular with one grid, so its sizes are checked: its last column ends at 10 + 2 * 100 +
  // 100 = 310 mm, past the 210 mm of A4. Equivalents 8294 and Farther each lead to a sheet that
  // was not taken.
  TemplateFile round = read(R"(<Template brand="Avery" part="5294" size="US-Letter">
    <Label-round id="0" radius="1.25in"><Layout nx="2" ny="3" x0="1in" y0="1in" dx="3in" dy="3in"/></Label-round>
  </Template>
  <Template brand="Avery" part="8294" equiv="5294"/>
  <Template brand="Acme" part="CD" size="A4">
    <Label-rectangle id="0" width="100mm" height="100mm">
      <Layout nx="1" ny="1" x0="10mm" y0="10mm"/><Layout nx="1" ny="1" x0="10mm" y0="150mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Acme" part="Far" size="A4">
    <Label-rectangle id="0" width="100mm" height="100mm">
      <Layout nx="3" ny="1" x0="10mm" y0="10mm" dx="100mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Acme" part="Farther" equiv="Far"/>)");
  EXPECT_TRUE(round.templates.empty());
  // Only the sheet whose cells are off the page is a fault; its equivalent
  // goes with it unsaid.
  ASSERT_EQ(round.refused.size(), 1u);
  EXPECT_EQ(round.refused[0], "acme-far (test-templates.xml): cells off the page");
  EXPECT_TRUE(round.elsewhere.empty());
  for (const char* broken : {"", "not xml at all", "<Glabels-templates><Template",
                             "<Glabels-templates></Wrong>"}) {
    TemplateFile file = readTemplateFile(broken, kPapers, "x.xml");
    EXPECT_TRUE(file.templates.empty()) << broken;
    ASSERT_EQ(file.refused.size(), 1u) << broken;
    // rfind with position 0 can match only at the start, so this compares the prefix and leaves
    // the parser's own description open.
    EXPECT_EQ(file.refused[0].rfind("x.xml: not a template file", 0), 0u) << file.refused[0];
  }
  // Another kind of XML file holds no templates, and that is no fault.
  EXPECT_TRUE(readTemplateFile("<Glabels-vendors/>", kPapers, "v.xml").refused.empty());
}

TEST(SheetTemplateFile, PaperSizes) {
  // The middle size has a width that is not a length. It is dropped without a message, and the
  // sizes before and after it keep their order.
  std::vector<PaperSize> papers = readPaperSizes(R"(<Glabels-paper-sizes>
    <Paper-size id="A5" _name="A5" pwg_size="iso_a5" width="148mm" height="210mm"/>
    <Paper-size id="Bad" width="wide" height="210mm"/>
    <Paper-size id="US-Legal" width="8.5in" height="14in"/>
  </Glabels-paper-sizes>)");
  ASSERT_EQ(papers.size(), 2u);
  EXPECT_EQ(papers[0].id, "A5");
  EXPECT_NEAR(papers[0].widthMm, 148, 1e-9);
  EXPECT_EQ(papers[1].id, "US-Legal");
  EXPECT_NEAR(papers[1].heightMm, 14 * kInch, 1e-9);
}

// Files come after the built-in table, in name order, each name taken once
// (the table's too, in any letter case); a folder without paper-sizes.xml
// still knows A4 and US Letter.
TEST(SheetTemplateFolders, FilesFollowTheTableAndNamesAreTakenOnce) {
  testing::TempDir dir;
  auto sheet = [](const std::string& brand, const std::string& part, const std::string& paper) {
    return "<Template brand=\"" + brand + "\" part=\"" + part + "\" size=\"" + paper +
           "\"><Label-rectangle id=\"0\" width=\"60mm\" height=\"30mm\"><Layout nx=\"1\" "
           "ny=\"1\" x0=\"10mm\" y0=\"10mm\"/></Label-rectangle></Template>";
  };
  // Brand LETTER and part 30 make "letter-30", which the built-in table has, so that sheet is
  // passed over without a refusal. Acme 1 is passed over too: a-templates.xml is read first
  // although it is written later, because the files are sorted by path.
  dir.write("b-templates.xml", "<Glabels-templates>" + sheet("Acme", "1", "A4") +
                                   sheet("Acme", "2", "A5") + sheet("LETTER", "30", "A4") +
                                   "</Glabels-templates>");
  dir.write("a-templates.xml", "<Glabels-templates>" + sheet("Acme", "1", "US-Letter") +
                                   "</Glabels-templates>");
  // The name does not end in "-templates.xml", so the loader never opens it and Acme 3 must not
  // turn up.
  dir.write("notes.xml", "<Glabels-templates>" + sheet("Acme", "3", "A4") + "</Glabels-templates>");
  std::vector<std::string> refused;
  // The folder that does not exist is skipped in silence; the one refusal expected below is for
  // the unknown A5.
  std::vector<SheetTemplate> all = loadSheetTemplates({dir.path().string(), "/no/such/folder"},
                                                      &refused);
  const size_t builtIn = builtInSheetTemplates().size();
  ASSERT_EQ(all.size(), builtIn + 1);
  EXPECT_EQ(all[builtIn].name, "acme-1");
  EXPECT_EQ(all[builtIn].source, "a-templates.xml");
  // The width of US Letter tells which Acme 1 was taken: the one in b-templates.xml is on A4.
  EXPECT_NEAR(all[builtIn].pageWidthMm, 215.9, 1e-9);
  EXPECT_EQ(all[builtIn].columns, 1);
  // No dx is given, so a single column takes the label's width as its pitch.
  EXPECT_NEAR(all[builtIn].pitchXMm, 60, 1e-9);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("acme-2 (b-templates.xml): paper size A5 unknown"), std::string::npos)
      << refused[0];

  dir.write("paper-sizes.xml",
            R"(<Glabels-paper-sizes><Paper-size id="A5" width="148mm" height="210mm"/>
               <Paper-size id="A5" width="100mm" height="100mm"/></Glabels-paper-sizes>)");
  // The refusal list may be left out. Acme 2 now finds its paper and follows acme-1, as its file
  // comes second.
  all = loadSheetTemplates({dir.path().string()});
  ASSERT_EQ(all.size(), builtIn + 2);
  EXPECT_EQ(all[builtIn + 1].name, "acme-2");
  EXPECT_NEAR(all[builtIn + 1].pageWidthMm, 148, 1e-9);  // the first A5 counts
}

// Each file's equivalents are matched within the file first; what is left
// is matched with the other files', through their equivalents too.
TEST(SheetTemplateFolders, ChainsOfEquivalentsRunAcrossFiles) {
  testing::TempDir dir;
  auto file = [](const std::string& templates) {
    return "<Glabels-templates>" + templates + "</Glabels-templates>";
  };
  // Equivalent 10 leads into the other file, to 20, then 21, then sheet 30. L1 and L2 name each
  // other across the two files, and M names a sheet that neither has.
  dir.write("a-templates.xml",
            file(acmeEquiv("10", "20") + acmeEquiv("L1", "L2") + acmeEquiv("M", "gone")));
  // 20 and 21 are matched while this file is read. L2 and N lead out of it, so they wait until
  // both files are in.
  dir.write("b-templates.xml",
            file(acmeEquiv("20", "21") + acmeEquiv("21", "30") + acmeSheet("30") +
                 acmeEquiv("L2", "L1") + acmeEquiv("N", "M")));
  std::vector<std::string> refused;
  std::vector<SheetTemplate> all = loadSheetTemplates({dir.path().string()}, &refused);
  const size_t builtIn = builtInSheetTemplates().size();
  ASSERT_EQ(all.size(), builtIn + 1);
  // 20 and 21 come before 10, since links between files are followed only after each file has
  // matched its own.
  EXPECT_EQ(all[builtIn].aliases, (std::vector<std::string>{"30", "acme-20", "20", "acme-21",
                                                            "21", "acme-10", "10"}));
  // The order is that of the files, then of the equivalents in each. N's line names each step of
  // its chain, so a reader can see that M is where it goes astray.
  EXPECT_EQ(refused,
            (std::vector<std::string>{
                "acme-l1 (a-templates.xml): equivalents in a loop: acme-l1, acme-l2, acme-l1",
                "acme-m (a-templates.xml): the same as acme-gone, which no template file has",
                "acme-l2 (b-templates.xml): equivalents in a loop: acme-l2, acme-l1, acme-l2",
                "acme-n (b-templates.xml): the same as acme-m, the same as acme-gone, which no "
                "template file has"}));
}

// Loads the folder in a child process that has 10 seconds and 512 MB more
// memory than it starts with: true when the load came back. A file that the
// loading waits on or reads without end would otherwise hold or swamp the test.
bool loadsInAChild(const std::string& folder) {
  // The alarm and the memory limit are set in the child alone, so the test process keeps its own
  // limits and learns the outcome from the exit status.
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    size_t pages = 0;
    // The first figure in statm is the size of the whole address space in pages.
    std::ifstream("/proc/self/statm") >> pages;
    // RLIMIT_AS counts all that is mapped, including what the child took over from the parent, so
    // the 512 MB are added to the present size. A fixed limit could already be passed at the
    // start.
    rlim_t room = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
    rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    // An allocation past the limit throws bad_alloc, which ends the child with status 2. _exit is
    // used so that the child does not run the exit handlers or flush the buffers it copied from
    // the parent.
    try {
      loadSheetTemplates({folder});
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  // A child ended by the alarm died of a signal, so WIFEXITED is false for it; status 2 from the
  // catch fails the second test.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Only plain files are read, up to a bound, and whatever else stands under a
// template file's name (a named pipe, a link to a device, a folder, a link
// that leads nowhere but round) is refused at once, naming it; the other
// files of the folder are read as ever, one reached through a link too.
TEST(SheetTemplateFolders, WhatIsNoPlainFileOrTooLargeIsRefusedUnread) {
  namespace fs = std::filesystem;
  // The plain file lives outside the folders under test and is linked into each of them, which
  // shows that a link is judged by what it leads to.
  testing::TempDir elsewhere;
  elsewhere.write("real.xml", "<Glabels-templates>" + acmeSheet("1") + "</Glabels-templates>");
  struct Case {
    std::string file;
    std::function<void(const fs::path&)> make;
    std::string why;
  };
  // Opening or reading a pipe that has no writer can wait for ever, and /dev/zero has no end, so
  // either would hold up a plain read. paper-sizes.xml gets both as well, as it is read by the
  // same function as the template files. The last case is a link to its own name.
  const std::vector<Case> cases{
      {"pipe-templates.xml", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "a named pipe, not a plain file"},
      {"paper-sizes.xml", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "a named pipe, not a plain file"},
      {"zero-templates.xml", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "a device, not a plain file"},
      {"paper-sizes.xml", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "a device, not a plain file"},
      {"big-templates.xml",
       [](const fs::path& p) {
         // resize_file needs a file that exists; it then sets the length one byte past the largest
         // that is read.
         std::ofstream(p).close();
         fs::resize_file(p, kTemplateFileMaxBytes + 1);  // sparse: no disk taken
       },
       "larger than 16 MB"},
      {"folder-templates.xml", [](const fs::path& p) { fs::create_directory(p); },
       "a folder, not a plain file"},
      {"round-templates.xml", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    fs::create_symlink(elsewhere.path() / "real.xml", dir.path() / "acme-templates.xml");
    c.make(dir.path() / c.file);
    // The child goes first. Only when it has come back is the folder loaded here, where a load
    // that hangs would stop the whole test run.
    if (!loadsInAChild(dir.path().string())) {
      ADD_FAILURE() << c.file << ": the loading did not come back";
      continue;
    }
    std::vector<std::string> refused;
    std::vector<SheetTemplate> all = loadSheetTemplates({dir.path().string()}, &refused);
    // A file that is not read is named by its full path, while refusals for what stands inside a
    // file give only the file's name.
    EXPECT_EQ(refused,
              std::vector<std::string>{(dir.path() / c.file).string() + ": not read, " + c.why})
        << c.file;
    // The linked acme-templates.xml still gives its one sheet, so a refused file does not stop the
    // rest of the folder.
    ASSERT_EQ(all.size(), builtInSheetTemplates().size() + 1) << c.file;
    EXPECT_EQ(all.back().name, "acme-1");
    EXPECT_EQ(all.back().source, "acme-templates.xml");
  }
}

// Only absolute entries of $XDG_DATA_DIRS count: a relative one is to be
// ignored, and a value with none is taken as unset.
TEST(SheetTemplateFolders, TheFoldersOfXdgDataDirs) {
  const std::string t = "/libglabels-3.0/templates";
  const std::vector<std::string> standard{"/usr/local/share" + t, "/usr/share" + t};
  struct Case {
    const char* xdg;
    std::vector<std::string> folders;
  };
  // "::" holds an empty entry, which is dropped as a relative one is. "~/share" does not start
  // with a slash, so it counts as relative; the tilde is not expanded. The entries kept stay in
  // their order, and the standard folders are used only when none is left.
  for (const Case& c : std::vector<Case>{
           {nullptr, standard},
           {"", standard},
           {"/opt/share", {"/opt/share" + t}},
           {"/opt/share::/usr/share", {"/opt/share" + t, "/usr/share" + t}},
           {"share:/usr/share:./local:~/share:../x", {"/usr/share" + t}},
           {"share", standard},
           {":", standard},
       }) {
    // A null char pointer must not be streamed, so the unset case gets a text of its own.
    EXPECT_EQ(templateFolders(c.xdg), c.folders) << (c.xdg ? c.xdg : "(unset)");
  }
}

// Where the label designer's templates are installed, their rectangular sheets
// are read, and the few that are refused are each named with their file.
TEST(SheetTemplateFolders, TheInstalledTemplateFiles) {
  const std::string folder = "/usr/share/libglabels-3.0/templates";
  // One well-known file stands for the whole package: without it there is nothing to check, and
  // the test is skipped and not failed.
  if (!std::filesystem::exists(folder + "/avery-us-templates.xml")) {
    GTEST_SKIP() << "no template files in " << folder << " (Debian package glabels-data)";
  }
  std::vector<std::string> refused;
  std::vector<SheetTemplate> all = loadSheetTemplates({folder}, &refused);
  // Both bounds are loose, so the test does not hang on the exact number of sheets in the
  // installed files.
  EXPECT_GT(all.size(), builtInSheetTemplates().size() + 500);
  // A few of the files' sheets have figures that put labels off the page,
  // make cells overlap or make a label too small to print on (13 of
  // glabels-data 3.4.1's sheets).
  EXPECT_LT(refused.size(), 20u);
  for (const std::string& why : refused) {
    // Only refusals of a template in a file have this form. A file that could not be read would
    // give its path and "not read", and fail here.
    EXPECT_NE(why.find("-templates.xml): "), std::string::npos) << why;
  }
  // Searches the list loaded above by exact name. findSheetTemplate would try the built-in table
  // first, and then the folders that the environment gives.
  auto find = [&](const std::string& name) -> const SheetTemplate* {
    for (const SheetTemplate& t : all) {
      if (t.name == name) return &t;
    }
    return nullptr;
  };
  // herma-10801 is the same as herma-4608, which is the same as herma-4102.
  const SheetTemplate* herma = find("herma-4102");
  ASSERT_NE(herma, nullptr);
  for (const char* alias : {"herma-4608", "herma-10801"}) {
    EXPECT_NE(std::find(herma->aliases.begin(), herma->aliases.end(), alias),
              herma->aliases.end())
        << alias;
  }
  const SheetTemplate* avery = find("avery-5160");
  ASSERT_NE(avery, nullptr);
  EXPECT_EQ(avery->cells(), 30);
  EXPECT_NE(std::find(avery->aliases.begin(), avery->aliases.end(), "avery-5260"),
            avery->aliases.end());
  EXPECT_NEAR(avery->labelWidthMm, 2.625 * kInch, 1e-9);
}

}  // namespace
}  // namespace maildeck
