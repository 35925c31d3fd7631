#pragma once

#include <string>
#include <string_view>

namespace maildeck::testing {

// A pseudo-terminal for tests that play the terminal on its master side while
// the code under test has the slave side (as its tty).
class Pty {
 public:
  // With rows and columns, the window has that size.
  Pty(int rows = 0, int cols = 0);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  // Types bytes, as a terminal sends its keys.
  void send(std::string_view bytes);
  // Changes the window size, as a terminal emulator does when resized.
  void resize(int rows, int cols);
  // The terminal goes away: the slave side then reads an end or a hang-up.
  void closeMaster();
  // Everything the slave side has written since the start, read until `want`
  // shows or a couple of seconds have passed.
  const std::string& receivedUntil(const std::string& want);
  const std::string& received() const { return received_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string received_;
};

}  // namespace maildeck::testing
