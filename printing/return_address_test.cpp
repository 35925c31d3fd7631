/*
 * Drives the return address entry through the running program by keystrokes and checks both the
 * screen cells and the bytes of DECK.RET. Each test has its own TestApp; stored files are put in
 * place before start(), and disk failures are set before openEntry(), since the entry reads its
 * record as soon as it opens. settingsBytes() builds the whole record for seeding and comparing,
 * so a change outside the four lines shows up too.
 */
#include "printing/return_address.h"

#include <gtest/gtest.h>

#include "testing/printing_helpers.h"
#include "testing/flow_fixture.h"

namespace maildeck {
namespace {

using testing::pad;
using testing::TestApp;

// A settings record as stored: bytes 0-13 and 142-309 as they were, the four
// lines at 14, 46, 78 and 110.
std::string settingsBytes(const std::string& outside, const std::array<std::string, 4>& lines) {
  // Only the first character of outside is used, and it must not be empty. The lines then cover
  // bytes 14 to 141 (14 + 4 * 32 = 142), leaving the filler on both sides.
  std::string bytes(310, outside[0]);
  for (int i = 0; i < 4; ++i) bytes.replace(14 + 32 * i, 32, pad(lines[i], 32));
  return bytes;
}

// From the front menu to the return address entry: the printing option screen,
// Shipping stock, Enter.
void openEntry(TestApp& app) {
  app.press(Key::character('4'));
  app.press(kEnd);
  app.press(kEnter);
}

TEST(ReturnAddress, TypedLinesAreWrittenIntoRecordOneByteForByte) {
  TestApp app;
  app.start();
  openEntry(app);
  EXPECT_EQ(app.text(19, 28, 30), "Enter your return address here");
  EXPECT_EQ(app.text(24, 36, 40), "Press <Enter> to confirm line as printed");
  EXPECT_EQ(app.text(20, 28, 8), "Line 1: ");
  app.type("Acme Mail Room\rPO Box 7\r\rGotham 99999");
  EXPECT_EQ(app.fileBytes("DECK.RET"), "");
  app.type("\r");
  // The empty third line is expected as 32 blanks, not zero bytes, because the entry shows zeros
  // as blanks and reads them back so.
  EXPECT_EQ(
      app.fileBytes("DECK.RET"),
      settingsBytes(std::string(1, '\0'), {"Acme Mail Room", "PO Box 7", "", "Gotham 99999"}));
  EXPECT_EQ(app.text(20, 30, 18), "CURRENT FILE: DECK");  // Enter left to the front menu
}

TEST(ReturnAddress, StoredLinesAreShownInCyanAndEnterFourTimesKeepsTheRecord) {
  TestApp app;
  // A filler that is neither zero nor blank reveals any byte outside the lines that is lost or
  // reset; the leading and inner blanks must survive the field editor.
  const std::string stored =
      settingsBytes("\x07", {"Sender Ltd", "1 Long Road", "   indented", "Far Town   ."});
  app.dir().write("DECK.RET", stored);
  app.start();
  openEntry(app);
  EXPECT_EQ(app.text(21, 36, 32), pad("1 Long Road", 32));
  EXPECT_EQ(app.cell(21, 36).fg, 3);
  app.type("\r\r\r\r");
  EXPECT_EQ(app.fileBytes("DECK.RET"), stored);
}

TEST(ReturnAddress, EscStepsBackALineAndOnLineOneLeavesWithoutWriting) {
  TestApp app;
  app.start();
  openEntry(app);
  app.type("First\rSecond\r\x1b");
  EXPECT_EQ(app.text(21, 28, 8), "Line 2: ");
  app.type("\x1b");
  app.type("\x1b");
  // Back on the printing option screen; nothing written.
  EXPECT_EQ(app.text(2, 6, 34), "Select a PRINTING OPTION by number");
  EXPECT_EQ(app.fileBytes("DECK.RET"), "");
  // The next entry reads the file again: the abandoned lines are gone.
  app.press(kEnter);
  EXPECT_EQ(app.text(20, 36, 32), std::string(32, ' '));
}

TEST(ReturnAddress, AFailedWriteSaysSoAndTryingAgainWritesTheTypedLines) {
  TestApp app;
  app.start();
  app.files().fail(FaultyFileSystem::Op::Write, 61, ".RET");
  openEntry(app);
  app.type("Sender\r\r\r\r");
  EXPECT_EQ(app.text(24, 28, 38), "Return address not saved: Disk is full");
  EXPECT_EQ(app.fileBytes("DECK.RET"), "");
  app.type("r");
  EXPECT_EQ(app.fileBytes("DECK.RET").substr(14, 32), pad("Sender", 32));
}

TEST(ReturnAddress, EscAfterAFailedWriteGoesBackToLineFourWithTheLinesKept) {
  TestApp app;
  app.start();
  // Two writes must fail here: the first is left with Esc, the second answered with R.
  app.files().fail(FaultyFileSystem::Op::Write, 61, ".RET", 0, 2);
  openEntry(app);
  app.type("Sender\r\r\rLast\r\x1b");
  EXPECT_EQ(app.text(23, 28, 12), "Line 4: Last");
  EXPECT_EQ(app.text(24, 36, 40), "Press <Enter> to confirm line as printed");
  app.type("\rr");  // confirmed again; the second failure, then a good write
  EXPECT_EQ(app.fileBytes("DECK.RET").substr(14, 32), pad("Sender", 32));
  EXPECT_EQ(app.fileBytes("DECK.RET").substr(110, 32), pad("Last", 32));
}

TEST(ReturnAddress, AnUnreadableFileIsReportedAndNothingIsWritten) {
  TestApp app;
  app.dir().write("DECK.RET", settingsBytes(" ", {"Keep me", "", "", ""}));
  app.start();
  app.files().fail(FaultyFileSystem::Op::Read, 57, ".RET");
  openEntry(app);
  EXPECT_EQ(app.text(24, 28, 45), "Return address not readable: Device I/O error");
  // Any key leaves the message, and the entry ends as abandoned before a line can be edited.
  app.type(" ");
  EXPECT_EQ(app.text(2, 6, 34), "Select a PRINTING OPTION by number");
  EXPECT_EQ(app.fileBytes("DECK.RET").substr(14, 7), "Keep me");
}

TEST(ReturnAddress, ShippingRunUsesTheConfirmedAddressAndEscAtTheQuestionAsksAgain) {
  TestApp app;
  testing::seedLabels(app.dir(), {testing::freeStyleLabel("A", {"To whom"})});
  app.start();
  app.press(Key::character('4'));
  app.press(kEnd);
  app.type("1Old\r\r\r\r");
  EXPECT_EQ(app.text(24, 28, 35), "Press <T> to test; <Enter> to start");
  app.type("\x1b");  // back to the entry, which reads the file again
  EXPECT_EQ(app.text(20, 36, 3), "Old");
  // End puts the cursor behind the stored text, so the typing extends Old instead of overwriting
  // it.
  app.press(kEnd);
  app.type(" New");
  // Four Enters confirm the lines and the fifth answers the start question.
  app.type("\r\r\r\r\r");
  // Stops the test on a wrong count, before the indexes below could run past the end.
  ASSERT_EQ(app.printer().lines().size(), 18u);
  EXPECT_EQ(app.printer().lines()[0], pad("Old New", 32));
  EXPECT_EQ(app.printer().lines()[1], pad("", 32));
  EXPECT_EQ(app.printer().lines()[8], pad("To whom", 32));
}

}  // namespace
}  // namespace maildeck
