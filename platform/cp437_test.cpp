/*
 * Checks code page 437 from both sides: byte to glyph, glyph back to byte, and small letter to
 * capital. A table first pins chosen bytes to literal glyphs; sweeps over the byte range then hold
 * the rest to rules such as distinct glyphs and a clean round trip. The table of capitals goes
 * through byteOf, so it can only be right when the reverse mapping is.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

namespace maildeck {
namespace {

TEST(Cp437, BytesShowAsTheirGlyphs) {
  const std::pair<int, char32_t> cases[] = {
      {0, U' '},   {1, U'☺'},   {2, U'☻'},   {3, U'♥'},        {7, U'•'},   {8, U'◘'},
      {10, U'◙'},  {13, U'♪'},  {16, U'►'},  {19, U'‼'},       {26, U'→'},  {27, U'←'},
      {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'},      {127, U'⌂'}, {128, U'Ç'},
      {154, U'Ü'}, {158, U'₧'}, {159, U'ƒ'}, {176, U'░'},      {177, U'▒'}, {178, U'▓'},
      {179, U'│'}, {185, U'╣'}, {186, U'║'}, {187, U'╗'},      {188, U'╝'}, {196, U'─'},
      {200, U'╚'}, {201, U'╔'}, {202, U'╩'}, {203, U'╦'},      {204, U'╠'}, {205, U'═'},
      {206, U'╬'}, {218, U'┌'}, {219, U'█'}, {220, U'▄'},      {223, U'▀'}, {224, U'α'},
      {225, U'ß'}, {227, U'π'}, {230, U'µ'}, {239, U'∩'},      {240, U'≡'}, {248, U'°'},
      {251, U'√'}, {253, U'²'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : cases) {
    // byte is an int so that the message shows a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(cp437Glyph(static_cast<uint8_t>(byte)), glyph) << "byte " << byte;
  }
}

TEST(Cp437, NoByteReachesTheTerminalAsAControlCode) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t g = cp437Glyph(static_cast<uint8_t>(b));
    EXPECT_GE(g, U' ') << "byte " << b;
    // The check above rules out the C0 controls, this one DEL and the C1 controls. Byte 127 must
    // come out as ⌂, not as U+007F.
    EXPECT_FALSE(g >= 0x7f && g <= 0x9f) << "byte " << b;
    // Every byte but the blank 0 has a glyph of its own.
    if (b != 0) {
      // insert reports false for a glyph already seen. Bytes 0 and 32 both show as a space, so
      // without skipping 0 this would fail at 32.
      EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats a glyph";
    }
  }
}

TEST(Cp437, GlyphsMapBackToTheirBytes) {
  for (int b = 1; b < 256; ++b) {
    auto byte = cp437FromUnicode(cp437Glyph(static_cast<uint8_t>(b)));
    ASSERT_TRUE(byte.has_value()) << "byte " << b;
    EXPECT_EQ(*byte, b);
  }
  EXPECT_EQ(cp437FromUnicode(U' '), 32);  // not the blank of byte 0
  for (char32_t missing : {U'€', U'ō', U'\u0085', U'\0', U'\u2603'}) {
    EXPECT_FALSE(cp437FromUnicode(missing).has_value()) << static_cast<int>(missing);
  }
}

// A glyph without a byte fails the test but still gives 0, so the loop over the table goes on to
// its other cases.
uint8_t byteOf(char32_t glyph) {
  std::optional<uint8_t> b = cp437FromUnicode(glyph);
  EXPECT_TRUE(b.has_value()) << static_cast<uint32_t>(glyph);
  return b.value_or(0);
}

TEST(Cp437Upper, LettersTakeTheirCapitalOrElseThePlainOne) {
  const std::pair<char32_t, char32_t> cases[] = {
      // The code page's own capitals.
      {U'é', U'É'}, {U'ñ', U'Ñ'}, {U'ü', U'Ü'}, {U'ä', U'Ä'}, {U'ö', U'Ö'}, {U'å', U'Å'},
      {U'æ', U'Æ'}, {U'ç', U'Ç'},
      // Letters whose capital the code page lacks.
      {U'ú', U'U'}, {U'á', U'A'}, {U'í', U'I'}, {U'ó', U'O'}, {U'â', U'A'}, {U'à', U'A'},
      {U'ê', U'E'}, {U'ë', U'E'}, {U'è', U'E'}, {U'ï', U'I'}, {U'î', U'I'}, {U'ì', U'I'},
      {U'ô', U'O'}, {U'ò', U'O'}, {U'û', U'U'}, {U'ù', U'U'}, {U'ÿ', U'Y'},
      // ASCII.
      {U'a', U'A'}, {U'z', U'Z'}, {U'A', U'A'}, {U'`', U'`'}, {U'{', U'{'}, {U'@', U'@'},
      // Capitals, Greek and mathematical signs and shapes are their own capitals.
      {U'É', U'É'}, {U'Ñ', U'Ñ'}, {U'Ç', U'Ç'}, {U'α', U'α'}, {U'ß', U'ß'}, {U'σ', U'σ'},
      {U'µ', U'µ'}, {U'φ', U'φ'}, {U'ª', U'ª'}, {U'ƒ', U'ƒ'}, {U'═', U'═'}, {U'⌂', U'⌂'},
  };
  for (const auto& [small, capital] : cases) {
    EXPECT_EQ(cp437Upper(byteOf(small)), byteOf(capital)) << "byte " << int(byteOf(small));
  }
  EXPECT_EQ(cp437Upper(0), 0);
}

TEST(Cp437Upper, ACapitalStaysAsItIsAndOnlyLettersChange) {
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    const uint8_t up = cp437Upper(static_cast<uint8_t>(b));
    EXPECT_EQ(cp437Upper(up), up) << "byte " << b;
    if (up != b) ++changed;
  }
  // The 25 are the first two groups of the table above: 8 letters with a capital of their own and
  // 17 that fall back to a plain one.
  EXPECT_EQ(changed, 26 + 25);  // a-z and the accented small letters
  // Whole texts, with and without bytes above 127, as single bytes give them.
  std::string every, capitals;
  for (int b = 0; b < 256; ++b) {
    every += static_cast<char>(b);
    capitals += static_cast<char>(cp437Upper(static_cast<uint8_t>(b)));
  }
  EXPECT_EQ(cp437UpperCase(every), capitals);
  // The first 128 bytes alone make the text without accented bytes.
  EXPECT_EQ(cp437UpperCase(every.substr(0, 128)), capitals.substr(0, 128));
  EXPECT_EQ(cp437UpperCase("Smith & co. {x}"), "SMITH & CO. {X}");
  // "josé núñez, köln 12"
  EXPECT_EQ(cp437UpperCase("jos\x82 n\xa3\xa4" "ez, k\x94ln 12"), "JOS\x90 NU\xa5" "EZ, K\x99LN 12");
}

}  // namespace
}  // namespace maildeck
