/*
 * Wraps openpty for tests: what a test sends on the master arrives as input on the slave, and what
 * the slave side writes is collected in received_. The object owns both descriptors.
 */
#include "testing/pty.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

namespace maildeck::testing {

Pty::Pty(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // Without rows no size is passed, and the columns are then ignored.
  if (openpty(&master_, &slave_, nullptr, nullptr, rows > 0 ? &size : nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal to test with");
  }
}

Pty::~Pty() {
  closeMaster();
  close(slave_);
}

void Pty::send(std::string_view bytes) {
  EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void Pty::resize(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
}

void Pty::closeMaster() {
  if (master_ >= 0) close(master_);
  // Marks it closed, so the destructor does not close the same number again after a test has hung
  // up.
  master_ = -1;
}

const std::string& Pty::receivedUntil(const std::string& want) {
  // Up to 200 waits of 10 ms, about two seconds of silence. Text from earlier calls counts too, so
  // a `want` already received returns at once.
  for (int tries = 0; tries < 200 && received_.find(want) == std::string::npos; ++tries) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    received_.append(buf, static_cast<size_t>(n));
  }
  return received_;
}

}  // namespace maildeck::testing
