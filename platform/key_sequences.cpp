#include "platform/key_sequences.h"

#include <array>
#include <iterator>
#include <utility>

// What terminals send for the PC's keys: the capability names a terminal's
// description gives them under, and the common spellings besides.

namespace maildeck {

namespace {

constexpr Key sc(int s) { return Key::scan(s); }

// The ten function keys of each shift state get a run of scan codes, F11 and
// F12 a pair of their own.
struct FunctionKeys {
  int f1Scan, f11Scan;
};
constexpr FunctionKeys kPlainF{59, 133}, kShiftF{84, 135}, kCtrlF{94, 137}, kAltF{104, 139};

int functionScan(const FunctionKeys& keys, int n) {
  return n <= 10 ? keys.f1Scan + n - 1 : keys.f11Scan + n - 11;
}

// Terminfo counts the shifted function keys on: Shift+F1 is F13, Ctrl+F1 F25,
// Alt+F1 F49.
constexpr std::array<const char*, 60> kFunctionNames = {
    "kf1",  "kf2",  "kf3",  "kf4",  "kf5",  "kf6",  "kf7",  "kf8",  "kf9",  "kf10", "kf11", "kf12",
    "kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20", "kf21", "kf22", "kf23", "kf24",
    "kf25", "kf26", "kf27", "kf28", "kf29", "kf30", "kf31", "kf32", "kf33", "kf34", "kf35", "kf36",
    "kf37", "kf38", "kf39", "kf40", "kf41", "kf42", "kf43", "kf44", "kf45", "kf46", "kf47", "kf48",
    "kf49", "kf50", "kf51", "kf52", "kf53", "kf54", "kf55", "kf56", "kf57", "kf58", "kf59", "kf60"};

std::vector<KeyCapability> makeCapabilities() {
  std::vector<KeyCapability> caps;
  const FunctionKeys* states[] = {&kPlainF, &kShiftF, &kCtrlF, nullptr, &kAltF};
  for (int i = 0; i < 60; ++i) {
    // F37-F48 (Ctrl+Shift) have no PC scan codes.
    if (const FunctionKeys* keys = states[i / 12]) {
      caps.push_back({kFunctionNames[i], sc(functionScan(*keys, i % 12 + 1))});
    }
  }
  const KeyCapability keys[] = {
      {"khome", kHome},
      {"kcuu1", kUp},
      {"kpp", kPgUp},
      {"kcub1", kLeft},
      {"kcuf1", kRight},
      {"kend", kEnd},
      {"kcud1", kDown},
      {"knp", kPgDn},
      {"kich1", kIns},
      {"kdch1", kDel},
      // The keypad's corners, where a terminal names them apart. Its middle
      // key has no scan code of its own and is left out.
      {"ka1", kHome},
      {"ka3", kPgUp},
      {"kc1", kEnd},
      {"kc3", kPgDn},
      // Shift leaves the PC's grey keys as they are.
      {"kLFT", kLeft},
      {"kRIT", kRight},
      {"kri", kUp},
      {"kind", kDown},
      {"kHOM", kHome},
      {"kEND", kEnd},
      {"kPRV", kPgUp},
      {"kNXT", kPgDn},
      {"kIC", kIns},
      {"kDC", kDel},
      {"kcbt", sc(15)},  // Shift+Tab
      {"kent", kEnter},  // the keypad's Enter
      // Ctrl and Alt with the grey keys.
      {"kLFT5", sc(scan::kCtrlLeft)},
      {"kRIT5", sc(scan::kCtrlRight)},
      {"kEND5", sc(scan::kCtrlEnd)},
      {"kHOM5", sc(scan::kCtrlHome)},
      {"kNXT5", sc(118)},
      {"kPRV5", sc(132)},
      {"kUP5", sc(141)},
      {"kDN5", sc(145)},
      {"kIC5", sc(146)},
      {"kDC5", sc(147)},
      {"kHOM3", sc(151)},
      {"kUP3", sc(152)},
      {"kPRV3", sc(153)},
      {"kLFT3", sc(155)},
      {"kRIT3", sc(157)},
      {"kEND3", sc(159)},
      {"kDN3", sc(160)},
      {"kNXT3", sc(161)},
      {"kIC3", sc(162)},
      {"kDC3", sc(163)},
  };
  caps.insert(caps.end(), std::begin(keys), std::end(keys));
  return caps;
}

// xterm's modifier parameters: 2 Shift, 3 Alt, 5 Ctrl.
struct Modified {
  char modifier;
  Key up, down, right, left, home, end, ins, del, pgUp, pgDn;
};
const Modified kModifiedGreyKeys[] = {
    {'2', kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn},
    {'5', sc(141), sc(145), sc(scan::kCtrlRight), sc(scan::kCtrlLeft), sc(scan::kCtrlHome),
     sc(scan::kCtrlEnd), sc(146), sc(147), sc(132), sc(118)},
    {'3', sc(152), sc(160), sc(157), sc(155), sc(151), sc(159), sc(162), sc(163), sc(153), sc(161)},
};

std::vector<KeySequence> makeCommonSequences() {
  std::vector<KeySequence> seqs;
  auto add = [&](std::string bytes, Key key) { seqs.push_back({std::move(bytes), key}); };
  const std::string csi = "\033[", ss3 = "\033O";
  // The grey keys, in normal and application mode, and their other spellings.
  const std::pair<char, Key> cursor[] = {{'A', kUp},   {'B', kDown}, {'C', kRight},
                                         {'D', kLeft}, {'H', kHome}, {'F', kEnd}};
  for (const auto& [final, key] : cursor) {
    add(csi + final, key);
    add(ss3 + final, key);
  }
  const std::pair<const char*, Key> tilde[] = {{"1", kHome}, {"7", kHome}, {"4", kEnd},
                                               {"8", kEnd},  {"2", kIns},  {"3", kDel},
                                               {"5", kPgUp}, {"6", kPgDn}};
  for (const auto& [number, key] : tilde) add(csi + number + "~", key);
  for (const Modified& m : kModifiedGreyKeys) {
    const std::string mod = std::string(";") + m.modifier;
    const std::pair<char, Key> finals[] = {{'A', m.up},   {'B', m.down}, {'C', m.right},
                                           {'D', m.left}, {'H', m.home}, {'F', m.end}};
    for (const auto& [final, key] : finals) add(csi + "1" + mod + final, key);
    const std::pair<const char*, Key> numbered[] = {
        {"2", m.ins}, {"3", m.del}, {"5", m.pgUp}, {"6", m.pgDn}};
    for (const auto& [number, key] : numbered) add(csi + number + mod + "~", key);
  }
  // Function keys: F1-F4 as SS3 P-S (or CSI 11-14 ~), F5-F12 as CSI n ~.
  const char* const fNumbers[] = {"11", "12", "13", "14", "15", "17",
                                  "18", "19", "20", "21", "23", "24"};
  const std::pair<char, const FunctionKeys*> states[] = {
      {0, &kPlainF}, {'2', &kShiftF}, {'5', &kCtrlF}, {'3', &kAltF}};
  for (const auto& [modifier, keys] : states) {
    for (int n = 1; n <= 12; ++n) {
      const Key key = sc(functionScan(*keys, n));
      if (modifier == 0) {
        add(csi + fNumbers[n - 1] + "~", key);
        if (n <= 4) add(ss3 + static_cast<char>('P' + n - 1), key);
      } else {
        add(csi + fNumbers[n - 1] + ";" + modifier + "~", key);
        if (n <= 4) add(csi + "1;" + modifier + static_cast<char>('P' + n - 1), key);
      }
    }
  }
  // The Linux console's F1-F5.
  for (int n = 1; n <= 5; ++n) add(csi + "[" + static_cast<char>('A' + n - 1), sc(58 + n));
  add(csi + "Z", sc(15));  // Shift+Tab
  add(ss3 + "M", kEnter);  // the keypad's Enter in application mode
  return seqs;
}

}  // namespace

std::span<const KeyCapability> keyCapabilities() {
  static const std::vector<KeyCapability> caps = makeCapabilities();
  return caps;
}

const std::vector<KeySequence>& commonKeySequences() {
  static const std::vector<KeySequence> seqs = makeCommonSequences();
  return seqs;
}

}  // namespace maildeck
