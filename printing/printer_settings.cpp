/*
 * Reads the printer settings text into a PrinterSettings value, writes such a value back as text,
 * and loads and saves it through the settings file in Context. Reading goes line by line into one
 * shared value: a setting is stored once its own checks pass, and a refused line leaves a problem
 * in words and the value as it was. Writing runs the same line reader over the text the file had,
 * so lines that still say the right thing stay as typed. A load that can't use the file gives
 * default settings with a notice, while a save that must not happen throws.
 */
#include "printing/printer_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/cp437.h"
#include "platform/print_queue.h"
#include "platform/settings_file.h"
#include "printing/sheet_printer.h"
#include "printing/stocks.h"

namespace maildeck {

namespace {

// Indexed by the number of an OutputKind: readLine casts the index to the kind and valueText casts
// the kind back, so the order here must follow the enum, and readLine's loop must count as many
// names.
constexpr const char* kOutputNames[] = {"line-printer", "pdf", "queue"};

// A carriage return goes only from the end, so a file with CR LF line ends reads like one with LF
// alone.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool hasControl(std::string_view s) {
  for (char c : s) {
    // Where char is signed, a byte from 128 up is negative and would count as below 32, so
    // accented letters in a folder name would be refused without this cast.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;
  }
  return false;
}

// The offsets a printer may need: a few millimetres, never a page.
constexpr double kMaxOffsetMm = 100;

// "TEMPLATE [X Y]"; the problem in words, or nothing.
std::optional<std::string> readStockSheet(std::string_view value, int stock, bool checkSheet,
                                          StockSheet& out) {
  // Each round trims, takes the text up to the next blank and goes on with the rest, so several
  // blanks in a row make no empty words: "TEMPLATE  1.5 -2" gives three.
  std::vector<std::string_view> words;
  while (!(value = trimmed(value)).empty()) {
    size_t end = value.find_first_of(" \t");
    words.push_back(value.substr(0, end));
    value = end == std::string_view::npos ? std::string_view() : value.substr(end);
  }
  // Two words would be an X offset without its Y, so they are refused and not guessed at.
  if (words.size() != 1 && words.size() != 3) return "give a template, then no offset or two";
  const SheetTemplate* sheet = findSheetTemplate(words[0]);
  if (!sheet) return "no sheet template " + std::string(words[0]);
  // The name comes from the template found, not from the word typed, so what is compared and
  // written later is the template's own spelling.
  StockSheet read{sheet->name};
  if (words.size() == 3) {
    std::optional<double> x = readMillimetres(words[1]), y = readMillimetres(words[2]);
    if (!x || !y) return "an offset is not a number";
    if (std::fabs(*x) > kMaxOffsetMm || std::fabs(*y) > kMaxOffsetMm) {
      return "offsets are at most 100 mm";
    }
    read.offsetXMm = *x;
    read.offsetYMm = *y;
  }
  // Laying out the sheet comes last, once the template and offsets are known to be readable, and
  // its problem goes back to the caller in the same way as theirs.
  if (checkSheet) {
    if (std::optional<std::string> problem = sheetProblem(read, stock)) return problem;
  }
  // The caller's sheet is written only here, after the last check, so a refused line leaves the
  // stock's earlier template and offsets whole.
  out = read;
  return std::nullopt;
}

}  // namespace

std::string millimetreText(double mm) {
  // The shortest text that reads back as the same number, so that saving
  // never changes an offset typed into the file by hand.
  char buffer[32];
  // to_chars, like from_chars in readMillimetres, ignores the locale, so the decimal point is a
  // dot everywhere. The shortest form of a double takes at most 24 characters, so the buffer is
  // large enough.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, mm);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::optional<double> readMillimetres(std::string_view s) {
  double value = 0;
  // from_chars takes a minus sign but no plus, so "+2.5" would fail if the plus stayed.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first character it can't use, so "1.5mm" gives 1.5 and is refused
  // because the end wasn't reached. It also reads "nan", which would slip past the 100 mm limit in
  // readStockSheet, as a comparison with NaN is false.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

BarcodeOptions barcodeOptionsOf(const PrinterSettings& s) {
  return {.enabled = s.imb,
          .barcodeId = s.imbBarcodeId,
          .serviceType = s.imbService,
          .mailerId = s.imbMailerId,
          .firstSerial = s.imbNextSerial,
          .place = s.imbAbove ? BarcodePlace::Above : BarcodePlace::Below};
}

// Finds out by trial: the sheet is laid out, the result dropped, and the words of a SheetError
// become the problem. Other exceptions pass through to the caller.
std::optional<std::string> sheetProblem(const StockSheet& sheet, int stock) {
  try {
    layOutSheet(SheetOptions{sheet.templateName, 1, sheet.offsetXMm, sheet.offsetYMm, false}, stock);
  } catch (const SheetError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

namespace {

// --- The run's order and group breaks -------------------------------------

bool isOrderKey(std::string_view key) { return key == "order" || key == "break"; }

// "order = index | zip", "break = none | 3 | 5"; the problem, or nothing.
std::optional<std::string> readOrderSetting(std::string_view key, std::string_view value,
                                            PrinterSettings& settings) {
  // Any key but "order" is taken for "break" here, so callers ask isOrderKey first.
  if (key == "order") {
    if (value == "index") settings.order = PrintOrder::Index;
    else if (value == "zip") settings.order = PrintOrder::Zip;
    else return "order is index or zip";
    return std::nullopt;
  }
  if (value == "none") settings.breakDigits = 0;
  else if (value == "3") settings.breakDigits = 3;
  else if (value == "5") settings.breakDigits = 5;
  else return "break is none, 3 or 5";
  return std::nullopt;
}

std::string orderValueText(const PrinterSettings& s, std::string_view key) {
  if (key == "order") return s.order == PrintOrder::Zip ? "zip" : "index";
  return s.breakDigits == 0 ? "none" : std::to_string(s.breakDigits);
}

// ---------------------------------------------------------------------------

// --- Intelligent Mail barcode keys ---
constexpr const char* kImbKeys[] = {"imb",         "imb-barcode-id",  "imb-service",
                                    "imb-mailer-id", "imb-next-serial", "imb-place"};

bool imbKey(std::string_view key) {
  return std::find(std::begin(kImbKeys), std::end(kImbKeys), key) != std::end(kImbKeys);
}

// True for an empty string as well, so callers test the length themselves.
bool digitsOnly(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A barcode key's value into the settings; the problem in words, or nothing.
// An empty service type or Mailer ID is one not set yet.
std::optional<std::string> readImbSetting(std::string_view key, std::string_view value,
                                          PrinterSettings& s) {
  if (key == "imb" || key == "imb-place") {
    // The value is worked out before it is checked, but stored only after. With "imb = off", on is
    // false and the test finds one of the two allowed words; with "imb = yes", on is false too,
    // but the test refuses the word and s.imb stays as it was.
    const bool on = key == "imb" ? value == "on" : value == "above";
    if (value != (key == "imb" ? "on" : "above") && value != (key == "imb" ? "off" : "below")) {
      return key == "imb" ? "imb is on or off" : "imb-place is above or below";
    }
    (key == "imb" ? s.imb : s.imbAbove) = on;
    return std::nullopt;
  }
  if (key == "imb-barcode-id") {
    // The length is tested first, so value[1] exists when it is looked at. "94" passes and "05"
    // doesn't.
    if (value.size() != 2 || !digitsOnly(value) || value[1] > '4') {
      return "a barcode ID is 2 digits, the second 0 to 4";
    }
    s.imbBarcodeId = value;
  } else if (key == "imb-service") {
    if (!value.empty() && (value.size() != 3 || !digitsOnly(value))) {
      return "a service type ID is 3 digits";
    }
    s.imbService = value;
  } else if (key == "imb-mailer-id") {
    if (!value.empty() && ((value.size() != 6 && value.size() != 9) || !digitsOnly(value))) {
      return "a Mailer ID is 6 or 9 digits";
    }
    s.imbMailerId = value;
  } else {
    // Up to one past the last serial number: a range used up.
    if (value.empty() || value.size() > 10 || !digitsOnly(value)) return "not a serial number";
    // Ten digits at most fit a long long, so stoll can't overflow, and the test for digits means
    // it can't fail on other text. Leading zeros are lost: "0012" becomes 12.
    s.imbNextSerial = std::stoll(std::string(value));
  }
  return std::nullopt;
}

// The last return answers for "imb-place" and for any key not named above it, so callers ask
// imbKey first.
std::string imbValueText(const PrinterSettings& s, std::string_view key) {
  if (key == "imb") return s.imb ? "on" : "off";
  if (key == "imb-barcode-id") return s.imbBarcodeId;
  if (key == "imb-service") return s.imbService;
  if (key == "imb-mailer-id") return s.imbMailerId;
  if (key == "imb-next-serial") return std::to_string(s.imbNextSerial);
  return s.imbAbove ? "above" : "below";
}
// --- end of the barcode keys ---

bool knownKey(std::string_view key) {
  // formatPrinterSettings uses this to choose what becomes of a line it can't keep: a known key
  // gets the current value, any other line is turned into a comment. A stock number of 0 means the
  // key names no stock.
  return key == "output" || key == "queue" || key == "pdf-folder" || stockNumber(key) != 0 ||
         isOrderKey(key) || imbKey(key);
}

// The code page 437 bytes of an earlier setup's pdf-folder in UTF-8; UTF-8 as
// it is.
std::string folderText(std::string_view value) {
  // One sequence that doesn't decode (length 0) makes the whole value code page 437, and the loop
  // stops there, since a step of 0 would not move on. A lone byte 0x82, an e acute in code page
  // 437, is no UTF-8 and so gets converted. Plain ASCII is the same in both.
  bool utf8 = true;
  for (size_t at = 0; at < value.size() && utf8;) {
    Utf8Char c = decodeUtf8At(value, at);
    utf8 = c.length != 0;
    at += c.length;
  }
  return utf8 ? std::string(value) : utf8FromCp437(value);
}

// One line of the file, read into the settings.
struct LineRead {
  enum Kind { Nothing, Setting, NotRead } kind = Nothing;  // Nothing: blank or a comment
  // Filled for a refused line too, as long as it had a "=", so that formatPrinterSettings can put
  // the right value in that line's place.
  std::string key;
  std::string problem;
};

LineRead readLine(std::string_view line, bool checkSheets, std::string_view home,
                  PrinterSettings& settings) {
  line = trimmed(line);
  // Only a "#" at the start of the line makes a comment; after a value it belongs to the value.
  if (line.empty() || line.front() == '#') return {};
  // The first "=" divides the line, so a folder name may hold further ones.
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {LineRead::NotRead, "", "no \"=\""};
  const std::string key(trimmed(line.substr(0, equals)));
  std::string_view value = trimmed(line.substr(equals + 1));
  auto notRead = [&](std::string why) { return LineRead{LineRead::NotRead, key, std::move(why)}; };
  // Comes before the keys are told apart, so it covers the queue and folder names too. Blanks at
  // the ends are already trimmed, but a tab inside the value counts as a control character.
  if (hasControl(value)) return notRead("a control character");
  if (key == "output") {
    for (int i = 0; i < 3; ++i) {
      if (value == kOutputNames[i]) {
        settings.output = static_cast<OutputKind>(i);
        return {LineRead::Setting, key, ""};
      }
    }
    return notRead("output is line-printer, pdf or queue");
  }
  if (key == "queue") {
    // An empty queue name is accepted here; whether one is needed depends on the output, which
    // parsePrinterSettings can tell only after the last line.
    if (!value.empty() && !plausibleQueueName(value)) return notRead("not a print queue name");
    settings.queue = value;
    return {LineRead::Setting, key, ""};
  }
  if (key == "pdf-folder") {
    settings.pdfFolder = expandHome(folderText(value), home);
    return {LineRead::Setting, key, ""};
  }
  if (isOrderKey(key)) {
    if (std::optional<std::string> problem = readOrderSetting(key, value, settings)) {
      return notRead(*problem);
    }
    return {LineRead::Setting, key, ""};
  }
  if (imbKey(key)) {
    if (std::optional<std::string> problem = readImbSetting(key, value, settings)) {
      return notRead(*problem);
    }
    return {LineRead::Setting, key, ""};
  }
  const int stock = stockNumber(key);
  // The key is cut to 24 bytes so that a long stray line doesn't swell the message.
  if (stock == 0) return notRead("unknown setting " + key.substr(0, 24));
  if (std::optional<std::string> problem =
          readStockSheet(value, stock, checkSheets, settings.sheetFor(stock))) {
    return notRead(*problem);
  }
  return {LineRead::Setting, key, ""};
}

// The value a key's line gives the settings, as the file writes it.
std::string valueText(const PrinterSettings& s, std::string_view key) {
  if (key == "output") return kOutputNames[static_cast<int>(s.output)];
  if (key == "queue") return s.queue;
  if (key == "pdf-folder") return s.pdfFolder;
  if (isOrderKey(key)) return orderValueText(s, key);
  if (imbKey(key)) return imbValueText(s, key);
  const StockSheet& sheet = s.sheetFor(stockNumber(key));
  return sheet.templateName + " " + millimetreText(sheet.offsetXMm) + " " +
         millimetreText(sheet.offsetYMm);
}

// The file's keys in the order a new file has them.
std::vector<std::string> allKeys() {
  std::vector<std::string> keys = {"output", "queue", "pdf-folder"};
  // Stocks count from 1, as 0 is stockNumber's answer for a key that is no stock.
  for (int stock = 1; stock <= stock::kCount; ++stock) keys.emplace_back(stockInfo(stock).key);
  keys.insert(keys.end(), {"order", "break"});
  keys.insert(keys.end(), std::begin(kImbKeys), std::end(kImbKeys));
  return keys;
}

// Calls `each` with every line of the text, without its newline.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  // A newline at the very end starts no further line: "a\nb\n" gives "a" and "b", and empty text
  // gives nothing. So formatPrinterSettings, which ends each line with a newline, doesn't make the
  // file longer on every save.
  while (!text.empty()) {
    size_t end = text.find('\n');
    each(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

}  // namespace

std::string expandHome(std::string_view path, std::string_view home) {
  // Only "~" alone or "~/..." is expanded; "~name" stays as it is, and so does any path when the
  // home folder isn't known.
  if (home.empty() || path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) {
    return std::string(path);
  }
  std::string out(home);
  // Keeps the slashes from doubling: "~/labels" with the home "/home/user/" gives
  // "/home/user/labels".
  if (path.size() > 1 && out.size() > 1 && out.back() == '/') out.pop_back();
  out += path.substr(1);
  return out;
}

std::string middleShortened(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  // Below 5 there is no room for the three dots and a byte on both sides, so the text is just cut
  // off.
  if (width < 5) return std::string(text.substr(0, width));
  // The width counts bytes. For 20 ASCII letters and a width of 10, 7 are kept: 3 at the head and
  // 4 at the tail, with the dots between them.
  const size_t kept = width - 3;
  size_t head = kept / 2;
  size_t tail = kept - head;
  // Never half of a UTF-8 character on either side of the cut.
  while (head > 0 && (static_cast<uint8_t>(text[head]) & 0xC0) == 0x80) --head;
  // Moving off a split character takes head back and this position forward, so bytes are only
  // dropped and the result stays within the width.
  size_t from = text.size() - tail;
  while (from < text.size() && (static_cast<uint8_t>(text[from]) & 0xC0) == 0x80) ++from;
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(from));
}

ParsedSettings parsePrinterSettings(std::string_view text, bool checkSheets, std::string_view home) {
  ParsedSettings parsed;
  int lineNumber = 0;
  int outputLine = 0;
  forEachLine(text, [&](std::string_view line) {
    ++lineNumber;
    // All lines read into the same settings, so of two good lines with one key the later wins, and
    // a bad later line leaves the earlier value.
    LineRead read = readLine(line, checkSheets, home, parsed.settings);
    if (read.kind == LineRead::NotRead) {
      parsed.problems.push_back("line " + std::to_string(lineNumber) + ": " + read.problem);
    } else if (read.kind == LineRead::Setting && read.key == "output") {
      outputLine = lineNumber;
    }
  });
  // Must wait for the last line, because the queue's name may stand below the output line. Only
  // the output falls back to the line printer; the other settings read are kept.
  if (parsed.settings.output == OutputKind::Queue && parsed.settings.queue.empty()) {
    parsed.settings.output = OutputKind::LinePrinter;
    parsed.problems.push_back("line " + std::to_string(outputLine) +
                              ": output is queue, and no queue is named");
  }
  return parsed;
}

std::string formatPrinterSettings(const PrinterSettings& s, std::optional<std::string_view> base,
                                  std::string_view home) {
  std::string out;
  std::vector<std::string> written;
  auto setting = [&](const std::string& key) {
    // Noting the key here keeps the loop over allKeys at the end from adding it a second time.
    written.push_back(key);
    return key + " = " + valueText(s, key) + "\n";
  };
  if (base) {
    forEachLine(*base, [&](std::string_view line) {
      // Each line is read into fresh settings, so the comparison sees what this line alone says
      // and not what other lines set. Both sides go through valueText: "~/labels" equals its
      // expanded folder, and the line stays as typed.
      PrinterSettings alone;
      LineRead read = readLine(line, true, home, alone);
      if (read.kind == LineRead::Nothing) {
        out += std::string(line) + "\n";
      } else if (read.kind == LineRead::Setting && valueText(alone, read.key) == valueText(s, read.key)) {
        written.push_back(read.key);
        out += std::string(line) + "\n";
      } else if (knownKey(read.key)) {
        // Reached for a known key whose value has changed or couldn't be read. A key that stands
        // twice is handled at both places, so afterwards both lines say the same.
        out += setting(read.key);
      } else {
        // As a comment the line is kept for the user to see, and the next load passes over it
        // without a problem.
        out += "# not read: " + std::string(trimmed(line)) + "\n";
      }
    });
  }
  // True without an old text, or with one of blanks only, as any setting or comment would have
  // left something in out. So the heading goes into a new file and not again into one that has
  // lines.
  if (out.find_first_not_of(" \t\r\n") == std::string::npos) {
    out =
        "# MAILDECK printer settings, written by the printer setup screen (P on the\n"
        "# printing option screen). output: line-printer (LPT1), pdf (a new file each\n"
        "# run, in pdf-folder, else beside the label set) or queue (a print queue).\n"
        "# Each stock: its sheet template, then how far to move the labels right and\n"
        "# down on the sheet, in millimetres. order: index or zip (by ZIP code, the\n"
        "# index left as it is); break: none, 3 or 5 (in ZIP order, each group of\n"
        "# labels sharing that many ZIP digits starts a new sheet).\n"
        "# imb: an Intelligent Mail barcode on each sheet label (on or off), from\n"
        "# imb-barcode-id, imb-service and imb-mailer-id; imb-next-serial is the\n"
        "# serial number the next barcode gets; imb-place: above or below the address.\n";
  }
  // The barcode's keys join a file once a barcode setting is made: a file
  // of someone who prints no barcodes stays as it was.
  const bool imbUnset = s.imb == PrinterSettings{}.imb && s.imbBarcodeId == PrinterSettings{}.imbBarcodeId &&
                        s.imbService.empty() && s.imbMailerId.empty() && s.imbNextSerial == 0 &&
                        s.imbAbove == PrinterSettings{}.imbAbove;
  for (const std::string& key : allKeys()) {
    // Leaves out only barcode keys the file lacks; a barcode line already in the old text was
    // dealt with above and stays.
    if (imbUnset && imbKey(key)) continue;
    if (std::find(written.begin(), written.end(), key) == written.end()) out += setting(key);
  }
  return out;
}

namespace {

// "line 3", "lines 3, 5 and 9", "lines 3, 5, 9 and 4 more": short enough for
// the notice's one line.
std::string linesNotRead(const std::vector<std::string>& problems) {
  std::vector<std::string> numbers;
  for (const std::string& p : problems) {
    numbers.push_back(p.substr(5, p.find(':') - 5));  // "line N: ..."
  }
  if (numbers.size() == 1) return "line " + numbers[0];
  std::string text = "lines ";
  const size_t shown = std::min<size_t>(numbers.size(), 3);
  for (size_t i = 0; i < shown; ++i) {
    // " and " comes before the last number only if all are shown. With seven problems the third is
    // joined by a comma, and " and 4 more" follows.
    if (i > 0) text += i + 1 == shown && shown == numbers.size() ? " and " : ", ";
    text += numbers[i];
  }
  if (numbers.size() > shown) text += " and " + std::to_string(numbers.size() - shown) + " more";
  return text;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : "; ") + p;
  return text;
}

}  // namespace

LoadedSettings loadPrinterSettings(Context& ctx) {
  SettingsFile& file = ctx.printerSettingsFile;
  // Asked before anything is read, as the path may name a file of the open label set, whose
  // contents are not settings.
  if (ctx.files.isFileOfSet(ctx.fs, file.path())) {
    return LoadedSettings{PrinterSettings{}, "Printer settings are a set's file: LPT1 in use",
                          file.path() + " is a file of the label set " + ctx.state.baseName,
                          std::nullopt};
  }
  std::optional<std::string> text;
  try {
    text = file.read();
  } catch (const IoError& e) {
    return LoadedSettings{PrinterSettings{}, "Printer settings unreadable: LPT1 in use", describe(e),
                          std::nullopt};
  }
  // No file yet is no problem: the defaults apply and no notice is given.
  if (!text) return LoadedSettings{};
  if (text->size() > kMaxSettingsFileBytes) {
    return LoadedSettings{PrinterSettings{}, "Printer settings not read: LPT1 in use",
                          file.path() + " is over 1 MB, more than settings can be", text};
  }
  ParsedSettings parsed = parsePrinterSettings(*text, true, file.homeFolder());
  LoadedSettings loaded{parsed.settings, "", "", text, true};
  if (!parsed.whole()) {
    loaded.notice = "Printer settings: " + linesNotRead(parsed.problems) + " not read";
    if (loaded.notice.size() > 46) loaded.notice = "Printer settings: lines not read";
    loaded.problem = joined(parsed.problems);
  }
  return loaded;
}

// Returns quietly when the path is free to use and throws otherwise, so it has to be called before
// the file is opened for writing.
void refuseFileOfSet(Context& ctx, const std::string& path) {
  if (!ctx.files.isFileOfSet(ctx.fs, path)) return;
  throw IoError(ioerr::kPermissionDenied, path + " is a file of the label set " + ctx.state.baseName,
                "writing over a file of the open set");
}

void savePrinterSettings(Context& ctx, const PrinterSettings& settings,
                         const std::optional<std::string>& base) {
  SettingsFile& file = ctx.printerSettingsFile;
  // Checked ahead of the write, so the set's file is untouched when this throws. The exception has
  // its own type, which lets a caller tell this refusal from a failed write.
  if (ctx.files.isFileOfSet(ctx.fs, file.path())) {
    throw SettingsFileOfSet(file.path() + " is a file of the label set " + ctx.state.baseName +
                            ": nothing written");
  }
  // Only a view of base, which outlives the call. Without a base the file is written anew, with
  // heading and default order.
  std::optional<std::string_view> over;
  if (base) over = *base;
  file.write(formatPrinterSettings(settings, over, file.homeFolder()));
}

std::string outputTitle(const PrinterSettings& settings) {
  switch (settings.output) {
    case OutputKind::LinePrinter:
      return "LPT1";
    case OutputKind::PdfFile:
      return "PDF FILES";
    case OutputKind::Queue:
      return "QUEUE " + settings.queue;
  }
  // Reached only by a value outside the cases above. With no default in the switch, a compiler can
  // warn when a new OutputKind has no title.
  return "";
}

}  // namespace maildeck
