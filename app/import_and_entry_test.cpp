// Import and the entry screens are two ways into one set: a contact imported
// and the same person typed and filed give the same bytes.
#include <gtest/gtest.h>

#include <sstream>

#include "data/label_rules.h"
#include "entry/filing.h"
#include "exchange/importer.h"
#include "testing/memory_files.h"
#include "testing/test_context.h"

namespace maildeck {
namespace {

using testing::MemoryFileSystem;

TEST(ImportAndEntry, FileTheSameBytes) {
  Contact c;
  c.firstName = "John";
  c.lastName = "Doe";
  // The initial is a whole word and the state below is lower case on purpose: the importer has to
  // cut "Quincy" to "Q" and raise "il" to "IL" to match the typed label.
  c.initial = "Quincy";
  c.company = "Acme";
  c.address1 = "1 Main St";
  c.city = "Springfield";
  c.state = "il";
  c.zipCode = "62701";
  c.phone1 = "555-0100";
  c.comment1 = "note";

  // Each way gets its own empty file system, so both labels land at the same place in a new set.
  MemoryFileSystem imported;
  FileSet files;
  RunState state;
  openFileSet(imported, files, state);
  std::ostringstream problems;
  LabelImporter importer(files, state, false, problems, nullptr, "test.csv");
  c.line = 2;
  importer.contact(c);
  importer.finish();
  const ImportSummary& s = importer.summary();
  EXPECT_EQ(s.filed, 1);
  // One contact was filed, yet both counts are 2: the new set already counted one entry before the
  // import.
  EXPECT_EQ(state.labelCount, 2);
  EXPECT_EQ(state.indexCount, 2);

  // The same label typed on the screen and filed by appendLabel.
  MemoryFileSystem typed;
  FakeTerminal terminal;
  testing::TestContext t(terminal, typed);
  openFileSet(typed, t.files, t.state);
  using L = LabelRecord;
  LabelRecord label;
  const std::pair<FieldSpec, const char*> fields[] = {
      {L::kFirstName, "John"},
      {L::kInitial, "Q"},
      {L::kLastName, "Doe"},
      {L::kCompany, "Acme"},
      {L::kAddress1, "1 Main St"},
      {L::kAddress2, ""},
      {L::kCity, "Springfield"},
      {L::kState, "IL"},
      {L::kZipCode, "62701"},
      {L::kPhone1, "555-0100"},
      {L::kPhone2, ""},
      {L::kDate1, ""},
      {L::kDate2, ""},
      {L::kAssociate, ""},
      {L::kComment1, "note"},
      {L::kComment2, ""},
  };
  for (const auto& [f, v] : fields) label.set(f, v);
  // Made from the label itself, so the name fields must be set first.
  label.set(L::kTitle, newAddressTitle(label));
  label.set(L::kLabelKind, "A");
  label.set(L::kDeleteMark, " ");
  label.set(L::kCategoryFlags, storedFlags(""));
  appendLabel(t.ctx, label);

  // Whole files are compared, so padding and the fields left empty must agree too.
  EXPECT_EQ(imported.bytes("DECK.PPU"), typed.bytes("DECK.PPU"));
  EXPECT_EQ(imported.bytes("DECK.PND"), typed.bytes("DECK.PND"));
  // A fixed expectation catches both ways going wrong alike: "Doe" padded to 8, "Joh" and "Q" make
  // the 12 characters.
  EXPECT_EQ(imported.bytes("DECK.PPU").substr(320, 12), "Doe     JohQ");
}

}  // namespace
}  // namespace maildeck
