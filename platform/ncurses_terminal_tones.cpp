#include <cstdio>

#include "platform/ncurses_terminal_state.h"

// The error and notice tones: notes on the Linux console, bells elsewhere.

namespace maildeck {

namespace {
constexpr int kNoteMs = 55;      // 7/8 of a thirty-second note at tempo 120
constexpr int kNoteStepMs = 63;  // the whole thirty-second note
constexpr int kBellGapMs = 150;  // long enough for two bells to count as two
}  // namespace

void NcursesTerminal::errorTone() {
  if (st_->linuxConsole) {
    playNotes({123, 82});  // B then E, both of the lowest octave
  } else {
    bells(2);
  }
}

void NcursesTerminal::noticeTone() {
  if (st_->linuxConsole) {
    playNotes({87});  // F of the lowest octave
  } else {
    bells(1);
  }
}

// The Linux console sets the pitch and length of its bell by escapes, so the
// tones can be played as notes. The bell's own settings come back afterwards.
void NcursesTerminal::playNotes(std::initializer_list<int> hertz) {
  if (!st_->active) return;
  wrefresh(stdscr);
  bool first = true;
  for (int hz : hertz) {
    if (!first) pauseFor(kNoteStepMs / 1000.0);
    first = false;
    char note[48];
    std::snprintf(note, sizeof note, "\033[10;%d]\033[11;%d]\a", hz, kNoteMs);
    sendBytes(outFd_, note);
  }
  sendBytes(outFd_, "\033[10]\033[11]");
}

void NcursesTerminal::bells(int count) {
  if (!st_->active) return;
  for (int i = 0; i < count; ++i) {
    if (i > 0) pauseFor(kBellGapMs / 1000.0);
    beep();
  }
}

}  // namespace maildeck
