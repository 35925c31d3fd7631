/*
 * Checks the byte layout of the record types and the range rules of record numbers. The layout
 * tests compare records with byte strings put together by hand: load copies such a string into a
 * record to check what the getters read, and bytesOf turns a record filled by the setters back
 * into a string. Comparing the whole record also catches a write that lands outside its field. The
 * later tests cover the 16-bit coding, the limits and stepping of RecordNumber, and two text
 * helpers. The records are local to each test, so no test depends on another.
 */
#include "data/record.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_context.h"
#include "platform/files.h"
#include "platform/ascii.h"

namespace maildeck {
namespace {

using testing::charRun;

// Expected record bytes are spelled out here field by field, from the layout a
// reader of the files knows, so a wrong offset or width in the code shows up as
// a byte in the wrong place.
template <size_t N>
std::string bytesOf(const Record<N>& r) {
  // The explicit length N keeps the zero bytes; without it the string would end at the first one.
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), N);
}

// Must return void, because ASSERT_EQ leaves the function it stands in with a plain return. On a
// wrong size the record stays untouched and the calling test carries on after the failure.
template <size_t N>
void load(Record<N>& r, const std::string& bytes) {
  ASSERT_EQ(bytes.size(), N);
  for (size_t i = 0; i < N; ++i) r.bytes[i] = static_cast<uint8_t>(bytes[i]);
}

// An address label with every field full to its width, each in its own letter,
// and the uncovered bytes 169-183 left as they were (zero).
std::string handBuiltAddressLabel() {
  std::string b;
  b += charRun('T', 12);   // title 0-11
  b += "A";                // labelKind 12
  b += " ";                // deleteMark 13
  b += charRun('f', 12);   // firstName 14-25
  b += "i";                // initial 26
  b += charRun('l', 17);   // lastName 27-43
  b += charRun('c', 32);   // company 44-75
  b += charRun('1', 32);   // address1 76-107
  b += charRun('2', 32);   // address2 108-139
  b += charRun('y', 17);   // city 140-156
  b += "st";               // state 157-158
  b += charRun('z', 10);   // zipCode 159-168
  // Address fields end at 168 and the phone starts at 184, so 15 zero bytes fill the gap. They
  // match what a value-initialized LabelRecord holds there.
  b += charRun('\0', 15);  // 169-183 not used by the address view
  b += charRun('p', 13);   // phone1 184-196
  b += charRun('q', 13);   // phone2 197-209
  b += charRun('d', 8);    // date1 210-217
  b += charRun('e', 8);    // date2 218-225
  b += charRun('a', 25);   // associate 226-250
  b += charRun('m', 30);   // comment1 251-280
  b += charRun('n', 30);   // comment2 281-310
  b += "TFT      ";        // categoryFlags 311-319
  return b;
}

TEST(LabelRecordLayout, AddressViewFieldsSitAtTheirOffsets) {
  LabelRecord r;
  r.set(LabelRecord::kTitle, charRun('T', 12));
  r.set(LabelRecord::kLabelKind, "A");
  r.set(LabelRecord::kDeleteMark, " ");
  r.set(LabelRecord::kFirstName, charRun('f', 12));
  r.set(LabelRecord::kInitial, "i");
  r.set(LabelRecord::kLastName, charRun('l', 17));
  r.set(LabelRecord::kCompany, charRun('c', 32));
  r.set(LabelRecord::kAddress1, charRun('1', 32));
  r.set(LabelRecord::kAddress2, charRun('2', 32));
  r.set(LabelRecord::kCity, charRun('y', 17));
  r.set(LabelRecord::kState, "st");
  r.set(LabelRecord::kZipCode, charRun('z', 10));
  r.set(LabelRecord::kPhone1, charRun('p', 13));
  r.set(LabelRecord::kPhone2, charRun('q', 13));
  r.set(LabelRecord::kDate1, charRun('d', 8));
  r.set(LabelRecord::kDate2, charRun('e', 8));
  r.set(LabelRecord::kAssociate, charRun('a', 25));
  r.set(LabelRecord::kComment1, charRun('m', 30));
  r.set(LabelRecord::kComment2, charRun('n', 30));
  // Three characters go into a field nine wide; set pads the other six with blanks, which gives
  // the hand-built "TFT      ".
  r.set(LabelRecord::kCategoryFlags, "TFT");
  EXPECT_EQ(bytesOf(r), handBuiltAddressLabel());
  EXPECT_EQ(r.labelKind(), 'A');
  EXPECT_FALSE(r.deleted());
}

// The reverse of the test before: the bytes come from the hand-built string and only the getters
// are at work, so a wrong offset shared by set and get can't cancel itself out.
TEST(LabelRecordLayout, AddressViewReadsHandBuiltBytes) {
  LabelRecord r;
  load(r, handBuiltAddressLabel());
  EXPECT_EQ(r.get(LabelRecord::kFirstName), charRun('f', 12));
  EXPECT_EQ(r.get(LabelRecord::kInitial), "i");
  EXPECT_EQ(r.get(LabelRecord::kLastName), charRun('l', 17));
  EXPECT_EQ(r.get(LabelRecord::kCity), charRun('y', 17));
  EXPECT_EQ(r.get(LabelRecord::kState), "st");
  EXPECT_EQ(r.get(LabelRecord::kZipCode), charRun('z', 10));
  EXPECT_EQ(r.get(LabelRecord::kAssociate), charRun('a', 25));
  EXPECT_EQ(r.get(LabelRecord::kComment2), charRun('n', 30));
  EXPECT_EQ(r.get(LabelRecord::kCategoryFlags), "TFT      ");
}

TEST(LabelRecordLayout, FreeStyleLinesOverlayTheAddressView) {
  // Five lines of 32 at 14, 46, 78, 110 and 142; 174-183 belong to neither view.
  std::string b = charRun('T', 12) + "L" + "D";
  for (char c : {'a', 'b', 'c', 'd', 'e'}) b += charRun(c, 32);
  b += charRun('\0', 10);
  // The parts so far make 14 + 5 * 32 + 10 = 184 bytes; zeros fill the rest up to 320.
  b += charRun('\0', 320 - 184);
  LabelRecord r;
  load(r, b);
  EXPECT_EQ(r.labelKind(), 'L');
  EXPECT_TRUE(r.deleted());
  EXPECT_EQ(r.get(LabelRecord::textLine(1)), charRun('a', 32));
  EXPECT_EQ(r.get(LabelRecord::textLine(3)), charRun('c', 32));
  EXPECT_EQ(r.get(LabelRecord::textLine(5)), charRun('e', 32));
  // The address view's last field ends inside line 5.
  EXPECT_EQ(r.get(LabelRecord::kZipCode), charRun('e', 10));

  LabelRecord written;
  for (int line = 1; line <= 5; ++line) {
    written.set(LabelRecord::textLine(line), charRun(static_cast<char>('a' + line - 1), 32));
  }
  written.set(LabelRecord::kTitle, charRun('T', 12));
  written.set(LabelRecord::kLabelKind, "L");
  written.set(LabelRecord::kDeleteMark, "D");
  EXPECT_EQ(bytesOf(written), b);
}

TEST(LabelRecordLayout, ShortValuesArePaddedLongOnesCutAndOtherBytesKept) {
  LabelRecord r;
  // 0xAA is neither the blank used for padding nor the zero of a new record, so a byte changed by
  // mistake shows up.
  r.bytes.fill(0xAA);
  r.set(LabelRecord::kState, "c");                    // 157-158
  r.set(LabelRecord::kDate1, "01/02/1990 and more");  // 210-217
  std::string expected = charRun('\xAA', 320);
  expected.replace(157, 2, "c ");
  expected.replace(210, 8, "01/02/19");
  EXPECT_EQ(bytesOf(r), expected);
  EXPECT_EQ(r.get(LabelRecord::kState), "c ");
  // An empty text still writes the full width: all eight bytes become blanks, so setting "" clears
  // a field.
  r.set(LabelRecord::kDate1, "");
  EXPECT_EQ(r.get(LabelRecord::kDate1), charRun(' ', 8));
}

TEST(LabelRecordLayout, ARecordBuiltFromScratchIsAllZeroBytes) {
  LabelRecord r;
  EXPECT_EQ(bytesOf(r), charRun('\0', 320));
}

TEST(HeaderRecordLayout, CategoryNamesAreFourteenBytesFromOffsetFourteen) {
  // The lengths add up to a whole record: 12 blanks and the two marks make 14, nine names of 14
  // make 126, and 180 zeros bring it to 320.
  std::string b = charRun(' ', 12) + "DD";
  for (int k = 1; k <= 9; ++k) b += charRun(static_cast<char>('0' + k), 14);
  b += charRun('\0', 180);
  ASSERT_EQ(b.size(), 320u);
  HeaderRecord h;
  load(h, b);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(h.get(HeaderRecord::categoryName(k)), charRun(static_cast<char>('0' + k), 14)) << k;
  }
  HeaderRecord built;
  // A FieldSpec is only an offset and a width, so the label's title spec works on a header record
  // too. The empty text turns the twelve zero bytes into blanks.
  built.set(LabelRecord::kTitle, "");
  built.setByte(12, 'D');
  built.setByte(13, 'D');
  for (int k = 1; k <= 9; ++k) {
    built.set(HeaderRecord::categoryName(k), charRun(static_cast<char>('0' + k), 14));
  }
  EXPECT_EQ(bytesOf(built), b);
}

TEST(IndexRecordLayout, TitleKindReservedByteAndRecordNumber) {
  // 12 title bytes, the kind, one reserved byte, then the record number 258
  // low byte first.
  std::string b = "SMITHJOHJ   " + std::string("A") + "\x7f" + "\x02\x01";
  IndexRecord r;
  load(r, b);
  EXPECT_EQ(r.get(IndexRecord::kTitle), "SMITHJOHJ   ");
  EXPECT_EQ(r.get(IndexRecord::kLabelKind), "A");
  EXPECT_EQ(r.recordNumber(), RecordNumber(258));

  IndexRecord built;
  built.set(IndexRecord::kTitle, "SMITHJOHJ");
  built.set(IndexRecord::kLabelKind, "A");
  // A nonzero value here shows that setRecordNumber writes bytes 14 and 15 only and leaves the
  // reserved byte alone.
  built.setByte(13, 0x7f);
  built.setRecordNumber(RecordNumber(258));
  EXPECT_EQ(bytesOf(built), b);
}

TEST(SettingsRecordLayout, ReturnAddressLinesLeaveTheRestAlone) {
  SettingsRecord r;
  for (int line = 1; line <= 4; ++line) {
    r.set(SettingsRecord::returnAddressLine(line), std::string("Line ") + char('0' + line));
  }
  std::string expected = charRun('\0', 14);
  for (int line = 1; line <= 4; ++line) {
    expected += "Line " + std::string(1, char('0' + line)) + charRun(' ', 26);
  }
  // The lines end at 14 + 4 * 32 = 142, and 168 more zero bytes make the 310 of the record.
  expected += charRun('\0', 168);
  ASSERT_EQ(expected.size(), 310u);
  EXPECT_EQ(bytesOf(r), expected);
}

// A number and the two bytes it is stored as. Each case is used both ways: written and compared by
// byte, then read back from the bytes.
struct Int16Case {
  int value;
  uint8_t low;
  uint8_t high;
};

TEST(RecordIntegers, SignedSixteenBitLittleEndian) {
  const Int16Case cases[] = {
      {0, 0x00, 0x00},    {1, 0x01, 0x00},      {255, 0xFF, 0x00}, {256, 0x00, 0x01},
      {258, 0x02, 0x01},  {32767, 0xFF, 0x7F},  {-1, 0xFF, 0xFF},  {-2, 0xFE, 0xFF},
      {-256, 0x00, 0xFF}, {-32768, 0x00, 0x80},
  };
  for (const Int16Case& c : cases) {
    IndexRecord r;
    // The 0x55 filling makes a write that spills into byte 13, just before the number, visible.
    r.bytes.fill(0x55);
    r.setInt16(14, static_cast<int16_t>(c.value));
    EXPECT_EQ(r.bytes[14], c.low) << c.value;
    EXPECT_EQ(r.bytes[15], c.high) << c.value;
    EXPECT_EQ(r.bytes[13], 0x55) << c.value;

    IndexRecord read;
    read.bytes[14] = c.low;
    read.bytes[15] = c.high;
    EXPECT_EQ(read.getInt16(14), c.value) << c.value;
    EXPECT_EQ(read.rawRecordNumber(), c.value) << c.value;
    // Only 1..32767 point at a record; zero and negative numbers point nowhere.
    EXPECT_EQ(read.recordNumber().has_value(), c.value >= 1) << c.value;
    if (c.value >= 1) {
      EXPECT_EQ(read.recordNumber()->value(), c.value);
    }
  }
}

// Runs each number through both ways of making a RecordNumber: of() must answer with nothing where
// the constructor throws. For 2 to the 40th, which doesn't fit 32 bits, the range check looks at
// the 64-bit argument and not at the int that is stored.
TEST(RecordNumbers, HoldOnlyOneToThirtyTwoThousandSevenHundredSixtySeven) {
  const struct {
    int64_t n;
    bool valid;
  } cases[] = {
      {1, true},      {2, true},       {32767, true}, {0, false},
      {-1, false},    {32768, false},  {-32768, false}, {int64_t{1} << 40, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordNumber::of(c.n).has_value(), c.valid) << c.n;
    if (c.valid) {
      EXPECT_EQ(RecordNumber(c.n).value(), c.n);
    } else {
      try {
        RecordNumber bad(c.n);
        // Reached only when the constructor didn't throw; the failure text then prints the number
        // through operator<<.
        ADD_FAILURE() << c.n << " made a record number " << bad;
      } catch (const IoError& e) {
        EXPECT_EQ(e.number(), ioerr::kBadRecordNumber) << c.n;
      }
    }
  }
  // Stepping stops at both ends instead of wrapping.
  EXPECT_EQ(RecordNumber(1).previous(), std::nullopt);
  // next() adds in 64 bits and passes 32768 to of(), which answers with nothing.
  EXPECT_EQ(RecordNumber(32767).next(), std::nullopt);
  EXPECT_EQ(RecordNumber(41).next(), RecordNumber(42));
  EXPECT_EQ(RecordNumber(41).previous(), RecordNumber(40));
  EXPECT_TRUE(RecordNumber(5) < RecordNumber(6));
  EXPECT_TRUE(RecordNumber(5) <= 5 && RecordNumber(5) > 4);
}

TEST(RecordText, TrimAndUpperCase) {
  EXPECT_EQ(rtrim("SMITH   "), "SMITH");
  EXPECT_EQ(rtrim("  A B  "), "  A B");
  EXPECT_EQ(rtrim("    "), "");
  // Only blanks are trimmed; a zero byte is data.
  EXPECT_EQ(rtrim(std::string("AB\0 ", 4)), std::string("AB\0", 3));
  // The letters change, while the digit, the hyphen and byte 0x81 stay. The x after \x81 is no hex
  // digit, so it ends the escape and is a letter of its own.
  EXPECT_EQ(upperCase("clients-2 \x81x"), "CLIENTS-2 \x81X");
}

}  // namespace
}  // namespace maildeck
