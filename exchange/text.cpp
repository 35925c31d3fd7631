/*
 * Converts text between UTF-8, code page 437, plain ASCII and the encodings an imported file may
 * come in. Two lookup classes are filled from shared tables of plain letters and forms, are built
 * once on first use, and are asked only about characters the simple cases do not settle. The input
 * decoder is the part that keeps state: pieces go in through decode, bytes that cannot be judged
 * yet wait for the next piece, and finish must come last to flush them. Once its encoding is
 * settled, it holds for the rest of the input.
 */
#include "exchange/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>

#include "exchange/vcard_values.h"
#include "platform/cp437.h"

namespace maildeck {

namespace {

// A UTF-8 sequence decoded as the platform decodes it (platform/cp437.h).
using Decoded = Utf8Char;
Decoded decodeAt(std::string_view text, size_t pos) { return decodeUtf8At(text, pos); }

// Letters that code page 437 lacks, by the plain letter they are stored as.
struct PlainLetter {
  char plain;
  std::u32string_view letters;
};
constexpr PlainLetter kPlainLetters[] = {
    {'A', U"ÀÁÂÃĀĂĄǍǞǠǺȀȂȦḀẠẢẤẦẨẪẬẮẰẲẴẶ"},
    {'B', U"ḂḄḆ"},
    {'C', U"ĆĈĊČḈ"},
    {'D', U"ĎḊḌḎḐḒĐÐ"},
    {'E', U"ÈÊËĒĔĖĘĚȄȆȨḔḖḘḚḜẸẺẼẾỀỂỄỆ"},
    {'F', U"Ḟ"},
    {'G', U"ĜĞĠĢǦǴḠ"},
    {'H', U"ĤȞḢḤḦḨḪĦ"},
    {'I', U"ÌÍÎÏĨĪĬĮİǏȈȊḬḮỈỊ"},
    {'J', U"Ĵ"},
    {'K', U"ĶǨḰḲḴ"},
    {'L', U"ĹĻĽḶḸḺḼŁĿ"},
    {'M', U"ḾṀṂ"},
    {'N', U"ŃŅŇǸṄṆṈṊŊ"},
    {'O', U"ÒÓÔÕŌŎŐƠǑǪǬȌȎȪȬȮȰṌṎṐṒỌỎỐỒỔỖỘỚỜỞỠỢØ"},
    {'P', U"ṔṖ"},
    {'R', U"ŔŖŘȐȒṘṚṜṞ"},
    {'S', U"ŚŜŞŠȘṠṢṤṦṨ"},
    {'T', U"ŢŤȚṪṬṮṰŦ"},
    {'U', U"ÙÚÛŨŪŬŮŰŲƯǓǕǗǙǛȔȖṲṴṶṸṺỤỦỨỪỬỮỰ"},
    {'V', U"ṼṾ"},
    {'W', U"ŴẀẂẄẆẈ"},
    {'X', U"ẊẌ"},
    {'Y', U"ÝŶŸȲẎỲỴỶỸ"},
    {'Z', U"ŹŻŽẐẒẔ"},
    {'a', U"ãāăąǎǟǡǻȁȃȧḁạảấầẩẫậắằẳẵặ"},
    {'b', U"ḃḅḇ"},
    {'c', U"ćĉċčḉ"},
    {'d', U"ďḋḍḏḑḓđð"},
    {'e', U"ēĕėęěȅȇȩḕḗḙḛḝẹẻẽếềểễệ"},
    {'f', U"ḟ"},
    {'g', U"ĝğġģǧǵḡ"},
    {'h', U"ĥȟḣḥḧḩḫẖħ"},
    {'i', U"ĩīĭįǐȉȋḭḯỉịı"},
    {'j', U"ĵǰ"},
    {'k', U"ķǩḱḳḵĸ"},
    {'l', U"ĺļľḷḹḻḽłŀ"},
    {'m', U"ḿṁṃ"},
    {'n', U"ńņňǹṅṇṉṋŋ"},
    {'o', U"õōŏőơǒǫǭȍȏȫȭȯȱṍṏṑṓọỏốồổỗộớờởỡợø"},
    {'p', U"ṕṗ"},
    {'r', U"ŕŗřȑȓṙṛṝṟ"},
    {'s', U"śŝşšșṡṣṥṧṩ"},
    {'t', U"ţťțṫṭṯṱẗŧ"},
    {'u', U"ũūŭůűųưǔǖǘǚǜȕȗṳṵṷṹṻụủứừửữự"},
    {'v', U"ṽṿ"},
    {'w', U"ŵẁẃẅẇẉẘ"},
    {'x', U"ẋẍ"},
    {'y', U"ýŷȳẏẙỳỵỷỹ"},
    {'z', U"źżžẑẓẕ"},
};

// Other characters with a plain form of one or more characters.
struct PlainForm {
  char32_t c;
  const char* plain;
};
// One entry counts as one transliterated character however long its plain form is: € becomes three
// bytes but adds 1 to the count.
constexpr PlainForm kPlainForms[] = {
    {U'Œ', "OE"},     {U'œ', "oe"}, {U'Þ', "TH"},     {U'þ', "th"},     {U'Ĳ', "IJ"},
    {U'ĳ', "ij"},     {U'‘', "'"},  {U'’', "'"},      {U'‚', "'"},      {U'‛', "'"},
    {U'′', "'"},      {U'“', "\""}, {U'”', "\""},     {U'„', "\""},     {U'‟', "\""},
    {U'″', "\""},     {U'‹', "<"},  {U'›', ">"},      {U'‐', "-"},      {U'‑', "-"},
    {U'‒', "-"},      {U'–', "-"},  {U'—', "-"},      {U'―', "-"},      {U'−', "-"},
    {U'…', "..."},    {U'•', "*"},  {U'€', "EUR"},    {U'™', "TM"},     {U'©', "(C)"},
    {U'®', "(R)"},    {U'×', "x"},  {U'\u00A0', " "}, {U'\u2007', " "}, {U'\u202F', " "},
    {U'\u3000', " "},
};

// Letters that code page 437 holds with their accent, by their plain letter:
// plain ASCII text (category names) takes them without it.
constexpr PlainLetter kAccentedCp437Letters[] = {
    {'A', U"ÄÅ"}, {'C', U"Ç"},     {'E', U"É"},    {'N', U"Ñ"},    {'O', U"Ö"},
    {'U', U"Ü"},  {'a', U"âäàåá"}, {'c', U"ç"},    {'e', U"éêëè"}, {'i', U"ïîìí"},
    {'n', U"ñ"},  {'o', U"ôöòó"},  {'u', U"üûùú"}, {'y', U"ÿ"},    {'f', U"ƒ"},
};
// Kept apart from kPlainForms because the code page has its own bytes for these; only the ASCII
// folder spells them out.
constexpr PlainForm kCp437Ligatures[] = {{U'ß', "ss"}, {U'Æ', "AE"}, {U'æ', "ae"}};

// Characters that vanish without being counted, so "e" followed by U+0301 becomes a plain "e" with
// no loss reported.
bool isZeroWidth(char32_t c) {
  return c == 0xFEFF || (c >= 0x200B && c <= 0x200D) || c == 0x2060 ||
         (c >= 0x0300 && c <= 0x036F);  // combining marks go with their letter's plain form
}

// Each one becomes a single blank, so a CR LF pair gives two. The ordinary space is not listed
// because callers take printable ASCII first.
bool isSpace(char32_t c) {
  return c == '\t' || c == '\r' || c == '\n' || (c >= 0x2000 && c <= 0x200A);
}

// Maps one decoded character at a time to code page 437. The map is filled in the constructor and
// only read afterwards, so one constant instance serves every call.
class Cp437Encoder {
 public:
  Cp437Encoder() {
    for (const PlainLetter& p : kPlainLetters) {
      for (char32_t c : p.letters) plain_[c] = std::string(1, p.plain);
    }
    for (const PlainForm& p : kPlainForms) plain_[p.c] = p.plain;
  }

  // The order of the tests matters: printable ASCII, blanks, dropped characters, an exact code
  // page byte, a plain form, and last '?'. As the exact byte comes before the plain form, é stays
  // byte 130 and is not counted, while ł becomes l and adds to transliterated.
  void append(std::string& out, char32_t c, TextStats& stats) const {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
      return;
    }
    if (isSpace(c)) {
      out += ' ';
      return;
    }
    if (isZeroWidth(c)) return;
    if (c >= 128) {
      // Bytes below 32 show as pictures but are control codes to a printer:
      // only the upper half of the code page is taken as it is.
      if (auto byte = cp437FromUnicode(c); byte && *byte >= 128) {
        out += static_cast<char>(*byte);
        return;
      }
      if (auto it = plain_.find(c); it != plain_.end()) {
        out += it->second;
        ++stats.transliterated;
        return;
      }
    }
    // Reached by control characters other than tab and line breaks, by 127, and by characters
    // found in neither table.
    out += '?';
    ++stats.replaced;
  }

 private:
  std::unordered_map<char32_t, std::string> plain_;
};

// Plain ASCII forms of the letters and signs that have one.
class AsciiFolder {
 public:
  AsciiFolder() {
    // The second table adds accented letters that the code page could store but ASCII cannot, so é
    // folds to e here though toCp437 keeps it.
    for (const auto& table : {std::span<const PlainLetter>(kPlainLetters),
                              std::span<const PlainLetter>(kAccentedCp437Letters)}) {
      for (const PlainLetter& p : table) {
        for (char32_t c : p.letters) plain_[c] = std::string(1, p.plain);
      }
    }
    for (const auto& table :
         {std::span<const PlainForm>(kPlainForms), std::span<const PlainForm>(kCp437Ligatures)}) {
      for (const PlainForm& p : table) plain_[p.c] = p.plain;
    }
  }

  // Nothing for a character without a plain form.
  std::string_view plainForm(char32_t c) const {
    auto it = plain_.find(c);
    return it == plain_.end() ? std::string_view() : std::string_view(it->second);
  }

 private:
  std::unordered_map<char32_t, std::string> plain_;
};

}  // namespace

// Returns the offset where the bad sequence starts, not where it breaks off: "cut" plus a blank
// and a lone C3 byte gives 4. ASCII bytes skip the decoder.
std::optional<size_t> invalidUtf8At(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<uint8_t>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    Decoded d = decodeAt(text, pos);
    if (d.length == 0) return pos;
    pos += d.length;
  }
  return std::nullopt;
}

std::string toCp437(std::string_view utf8, TextStats& stats) {
  static const Cp437Encoder encoder;
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    // Printable ASCII is its own code page 437 form: a run of it goes in one piece.
    size_t run = pos;
    while (run < utf8.size() && utf8[run] >= 32 && utf8[run] < 127) ++run;
    out.append(utf8, pos, run - pos);
    if (run == utf8.size()) break;
    Decoded d = decodeAt(utf8, run);
    // Steps over one byte only, so a valid character right after a bad byte is still read. A stray
    // continuation byte that follows gets a '?' of its own.
    if (d.length == 0) {
      out += '?';
      ++stats.replaced;
      pos = run + 1;
      continue;
    }
    encoder.append(out, d.c, stats);
    pos = run + d.length;
  }
  return out;
}

std::string toPlainAscii(std::string_view utf8) {
  static const AsciiFolder folder;
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    Decoded d = decodeAt(utf8, pos);
    // A bad sequence has length 0, so the position moves one byte on to keep the loop going.
    pos += d.length == 0 ? 1 : d.length;
    if (d.length == 0) continue;
    if (d.c >= 32 && d.c < 127) {
      out += static_cast<char>(d.c);
    } else if (isSpace(d.c)) {
      out += ' ';
    } else {
      // Combining marks, other zero-width characters and control characters have no entry, so an
      // empty view is appended and they disappear.
      out += folder.plainForm(d.c);
    }
  }
  return out;
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

}  // namespace

void InputDecoder::decode(std::string_view bytes, std::string& out) {
  if (waiting_.empty()) {
    take(bytes, out, false);
  } else {
    // The held bytes are moved out first because take may fill waiting_ again while it still reads
    // from the joined text.
    std::string joined = std::exchange(waiting_, {});
    joined.append(bytes);
    take(joined, out, false);
  }
}

// Runs take even when nothing waits. Input shorter than a mark is settled only here: a lone E9
// byte is held by decode and becomes é now.
void InputDecoder::finish(std::string& out) {
  std::string rest = std::exchange(waiting_, {});
  take(rest, out, true);
}

// Settles the encoding in two steps, first by mark or given value, then by the first byte beyond
// ASCII, and passes on whatever is left to convert. With `last` set nothing is held back.
void InputDecoder::take(std::string_view bytes, std::string& out, bool last) {
  if (!started_) {
    // A mark needs its first three bytes, or the end of the file.
    if (bytes.size() < kUtf8Mark.size() && !last) {
      waiting_.assign(bytes);
      return;
    }
    started_ = true;
    // A mark is looked for before the given encoding is used, so it wins over it.
    if (bytes.starts_with(kUtf8Mark)) {
      encoding_ = Encoding::Utf8;
    } else if (bytes.starts_with(kUtf16LeMark)) {
      encoding_ = Encoding::Utf16Le;
      bytes.remove_prefix(2);
    } else if (bytes.starts_with(kUtf16BeMark)) {
      encoding_ = Encoding::Utf16Be;
      bytes.remove_prefix(2);
    } else {
      // This may still be empty, which leaves the choice to the bytes below.
      encoding_ = given_;
    }
  }
  if (!encoding_) {
    // ASCII reads the same in both: the encoding waits for the first byte
    // beyond it.
    size_t at = 0;
    while (at < bytes.size() && static_cast<uint8_t>(bytes[at]) < 0x80) ++at;
    // Counts only line breaks ahead of the first byte beyond ASCII. Held bytes begin with that
    // byte, so no line is counted twice when they come round again. With two line breaks before
    // it, line_ is 3.
    line_ += static_cast<int>(
        std::count(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(at), '\n'));
    out.append(bytes.substr(0, at));
    bytes.remove_prefix(at);
    if (bytes.empty()) return;
    // A UTF-8 sequence takes up to four bytes, so fewer cannot be judged until more come or the
    // input ends.
    if (bytes.size() < 4 && !last) {
      waiting_.assign(bytes);
      return;
    }
    if (decodeAt(bytes, 0).length > 0) {
      encoding_ = Encoding::Utf8;
    } else {
      encoding_ = Encoding::Windows1252;
      notUtf8AtLine_ = line_;
    }
  }
  convert(bytes, out, last);
}

// Needs encoding_ to be set. UTF-8 goes through unchanged, so a sequence cut between pieces is
// whole again once the next piece is appended to the output.
void InputDecoder::convert(std::string_view bytes, std::string& out, bool last) {
  switch (*encoding_) {
    case Encoding::Utf8:
      out.append(bytes);
      return;
    case Encoding::Windows1252:
      out += fromSingleByte(bytes);
      return;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
      break;
  }
  bool little = *encoding_ == Encoding::Utf16Le;
  // Reads one 16-bit unit in the file's byte order; the caller makes sure that two bytes are
  // there.
  auto unit = [&](size_t at) -> char32_t {
    auto lo = static_cast<uint8_t>(bytes[at + (little ? 0 : 1)]);
    auto hi = static_cast<uint8_t>(bytes[at + (little ? 1 : 0)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  size_t at = 0;
  while (at + 2 <= bytes.size()) {
    char32_t c = unit(at);
    if (c >= 0xD800 && c < 0xDC00) {
      // A high surrogate with its low one after it.
      if (at + 4 > bytes.size() && !last) break;
      // At the end of the input a missing low half reads as 0, which is no surrogate, so the high
      // one becomes U+FFFD.
      char32_t low = at + 4 <= bytes.size() ? unit(at + 2) : 0;
      if (low >= 0xDC00 && low < 0xE000) {
        // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, the character 😀.
        appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        at += 4;
        continue;
      }
      // Only the lone surrogate's two bytes are used up; the unit after it is decoded in its own
      // right.
      c = 0xFFFD;
    } else if (c >= 0xDC00 && c < 0xE000) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
    at += 2;
  }
  if (at < bytes.size()) {
    if (last) {
      appendUtf8(out, 0xFFFD);  // half a character at the end
    } else {
      // One to three bytes wait here: half a unit, or a high surrogate with at most one byte of
      // the next unit.
      waiting_.assign(bytes.substr(at));
    }
  }
}

// Only the upper half of the code page makes the round trip. Byte 1 becomes ☺ here, but toCp437
// turns ☺ into '?'.
std::string fromCp437(std::string_view cp437) {
  // Each byte's glyph in UTF-8, worked out once.
  static const std::array<std::string, 256> kUtf8 = [] {
    std::array<std::string, 256> table;
    for (int b = 0; b < 256; ++b) appendUtf8(table[b], b == 0 ? U' ' : cp437Glyph(b));
    return table;
  }();
  std::string out;
  size_t i = 0;
  while (i < cp437.size()) {
    // Printable ASCII is its own UTF-8: a run of it goes in one piece.
    size_t run = i;
    while (run < cp437.size() && cp437[run] >= 32 && cp437[run] < 127) ++run;
    out.append(cp437, i, run - i);
    if (run == cp437.size()) break;
    out += kUtf8[static_cast<uint8_t>(cp437[run])];
    i = run + 1;
  }
  return out;
}

// Only exactly 1 takes the singular, so 0 gives "0 labels".
std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace maildeck
