#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/devices.h"
#include "platform/key.h"
#include "platform/key_decoder.h"
#include "platform/screen.h"
#include "platform/signals.h"

// This header stays free of curses.h: its macros would collide with ordinary
// names (Screen::clear, Screen::border) in every file that includes it.

namespace maildeck {

// The real terminal through ncursesw: draws the 80x25 screen at the top left of
// the window, reads the keyboard, and sounds the tones.
//
// Curses draws; the keyboard is read here, byte by byte as it arrives, so that
// the key decoder can tell Esc from Alt by the bytes' arrival times. Every wait
// (a key wait, a poll, a pause) takes in what the terminal sends meanwhile.
class NcursesTerminal : public Terminal, public Speaker {
 public:
  // The terminal on the tty inFd / outFd, of the type named (null: $TERM).
  // pendingSignal is asked at least every 100 ms while the program waits; a
  // non-zero answer ends the wait with Shutdown{signal}. A terminal that goes
  // away (end of input, a read error, a hang-up) ends the wait with
  // Shutdown{SIGHUP}. Throws std::runtime_error when the program cannot run
  // on it: not a tty, an unknown type, or one that cannot place the cursor.
  explicit NcursesTerminal(std::function<int()> pendingSignal, int inFd = 0, int outFd = 1,
                           const char* type = nullptr);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void present(const Screen& screen) override;
  std::optional<Key> readKey(double timeoutSeconds) override;
  // Keeps time by the machine's clock, whatever clock is passed.
  void pause(Clock& clock, double seconds) override;
  // Takes in what the terminal has sent so far, without waiting. Bytes that
  // are not a key yet (an ESC before the Esc delay is over, part of a
  // sequence) are no key.
  bool keyWaiting() override;

  void errorTone() override;
  void noticeTone() override;

  // Gives the terminal back as it was found: cursor shape and cursor, normal
  // screen and modes. Safe to call more than once; later calls do nothing.
  void restore();

  // What the crash handler sends and sets to give this terminal back; it is
  // registered with setTerminalRescue until restore.
  const TerminalRescue& rescue() const { return rescue_; }

 private:
  struct State;

  // Setting up and giving back (ncurses_terminal.cpp).
  void prepareRescue();
  void learnTerminalKeys();

  // Drawing and the window's size (ncurses_terminal_draw.cpp).
  bool tooSmall() const;
  void redraw();
  void drawModel();
  void drawOutside();
  void placeCursor();
  void setCursorShape(bool underline);
  void showTooSmall();
  void checkSize();
  void onResize();

  // The input pump (ncurses_terminal_input.cpp).
  bool pump(double until, bool forKey);
  void takeInput(int milliseconds);
  void pauseFor(double seconds);

  // Tones (ncurses_terminal_tones.cpp).
  void playNotes(std::initializer_list<int> hertz);
  void bells(int count);

  std::function<int()> pendingSignal_;
  int inFd_;
  int outFd_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  bool refusing_ = false;  // sounding the tone for keys typed in a window too small
  bool hungUp_ = false;
  TerminalRescue rescue_;
  std::unique_ptr<State> st_;
};

}  // namespace maildeck
