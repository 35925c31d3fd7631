#include "platform/print_queue.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace maildeck {
namespace {

namespace fs = std::filesystem;

// A sleep cut short by a signal does no harm, as callers check their condition again in a loop.
void pause20ms() {
  timespec t{0, 20'000'000};
  ::nanosleep(&t, nullptr);
}

// A port on 127.0.0.1 that nothing listens on just now.
int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port is 0 and bind lets the system choose a port; getsockname then tells which
  // one.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(s);
  // Still 0 when bind or getsockname failed, which start() checks for.
  return port;
}

bool answers(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened gives an empty string, which lastLogLine relies on when a log is
  // missing.
  out << in.rdbuf();
  return out.str();
}

// The stream is a temporary: the file is closed when the statement ends, so cupsd finds it
// complete.
void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Points libcups at a server for the length of a test, and back afterwards.
void useServer(const std::string& server) {
  if (server.empty()) {
    ::unsetenv("CUPS_SERVER");
  } else {
    ::setenv("CUPS_SERVER", server.c_str(), 1);
  }
  cupsSetServer(nullptr);  // forgets the server it found before
}

// A print service of the test's own: cupsd on a port of 127.0.0.1, with its
// configuration, spool, cache and logs in a temporary folder, and queues whose
// device is a file there. Started once for the tests of this file.
class LocalCupsd {
 public:
  // Empty when it runs; else why it could not be started.
  std::string start() {
    const char* candidates[] = {"/usr/sbin/cupsd", "/sbin/cupsd", "/usr/local/sbin/cupsd"};
    std::string cupsd;
    for (const char* c : candidates) {
      if (::access(c, X_OK) == 0) cupsd = c;
    }
    if (cupsd.empty()) return "cupsd is not installed (Debian package cups)";
    // The PPD in addQueue names this filter, so without it no job would reach the device file.
    if (::access("/usr/lib/cups/filter/gziptoany", X_OK) != 0) {
      return "the test queue's filter gziptoany is not installed (Debian package cups)";
    }
    // mkdtemp writes the real name over the X's, so this must be an array of its own, not a
    // pointer to a literal.
    char tmpl[] = "/tmp/maildeck-cupsd-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return "no temporary folder for cupsd";
    root_ = tmpl;
    for (const char* d : {"spool", "cache", "state", "tmp", "log", "out"}) fs::create_directory(root_ / d);
    // The device files are written by the service's own user when it is not root.
    fs::permissions(root_ / "out", fs::perms::all);
    port_ = freePort();
    if (port_ == 0) return "no free port on 127.0.0.1";
    // Listens on the loopback address alone, and asks for no login, so that addQueue's
    // administration request gets through.
    writeFile(root_ / "cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(port_) +
                  "\nLogLevel info\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    const std::string r = root_.string();
    // Keeps the service's files inside the temporary folder. FileDevice Yes is needed because
    // cupsd otherwise refuses file: devices.
    writeFile(root_ / "cups-files.conf",
              "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r +
                  "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nErrorLog " + r +
                  "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                  "/log/page_log\nPrintcap " + r + "/printcap\nFileDevice Yes\n");
    std::string conf = r + "/cupsd.conf", files = r + "/cups-files.conf";
    // -f keeps cupsd in the foreground, so pid_ is the service itself and not a parent that exits
    // at once.
    char* argv[] = {cupsd.data(), const_cast<char*>("-f"), const_cast<char*>("-c"), conf.data(),
                    const_cast<char*>("-s"), files.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = r + "/log/stderr";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
    // Descriptor 2 copies 1, so this has to follow the opening of the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc = posix_spawn(&pid_, cupsd.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      // pid_ is unspecified after a failed spawn; 0 keeps stop() from signalling some other
      // process.
      pid_ = 0;
      return "cupsd could not be run";
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!answers(port_)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Already reaped, so the number may go to another process and must not be signalled later.
        pid_ = 0;
        return "cupsd stopped at start: " + lastLogLine();
      }
      // pid_ stays set here, so stop() still ends the slow process.
      if (std::chrono::steady_clock::now() > deadline) return "cupsd did not answer in 15 s";
      pause20ms();
    }
    server_ = "127.0.0.1:" + std::to_string(port_);
    return "";
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      // cupsd may write until it has ended, so the wait comes before the folder is removed.
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = 0;
    }
    if (!root_.empty()) {
      std::error_code ignored;
      fs::remove_all(root_, ignored);
    }
  }

  // Adds a queue whose jobs are written to out/NAME. Its one filter passes the
  // PDF on unchanged: a queue with no filter at all ends its jobs with nothing
  // written to a file device. Empty when done, else the service's answer.
  std::string addQueue(const std::string& name, bool accepting) {
    fs::path ppd = root_ / (name + ".ppd");
    writeFile(ppd,
              "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
              "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASS.PPD\"\n"
              "*Manufacturer: \"Test\"\n*Product: \"(Pass)\"\n*ModelName: \"Pass\"\n"
              "*ShortNickName: \"Pass\"\n*NickName: \"Pass\"\n*PSVersion: \"(3010.000) 0\"\n"
              "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
              "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
              "*TTRasterizer: Type42\n"
              "*cupsFilter2: \"application/pdf application/vnd.cups-raw 0 gziptoany\"\n"
              "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n*PageSize Letter: \"\"\n"
              "*CloseUI: *PageSize\n*DefaultImageableArea: Letter\n"
              "*ImageableArea Letter: \"0 0 612 792\"\n*DefaultPaperDimension: Letter\n"
              "*PaperDimension Letter: \"612 792\"\n");
    // Connects by address, as the suite's setup runs before useServer has been called.
    http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1,
                                10000, nullptr);
    if (http == nullptr) return "no connection";
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    std::string uri = "ipp://localhost/printers/" + name;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    std::string device = "file:" + (root_ / "out" / name).string();
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, device.c_str());
    ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", accepting ? 1 : 0);
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    // cupsDoFileRequest frees the request; only the answer is left to delete, and the outcome is
    // read with cupsLastError.
    ippDelete(cupsDoFileRequest(http, request, "/admin/", ppd.c_str()));
    // IPP_STATUS_OK_CONFLICTING is 2; statuses 0 to 2 mean success, so a warning counts as done.
    std::string answer = cupsLastError() <= IPP_STATUS_OK_CONFLICTING ? "" : cupsLastErrorString();
    httpClose(http);
    return answer;
  }

  // What reached the queue's device once it holds `size` bytes, or what it
  // holds when that does not happen within the deadline.
  std::string output(const std::string& name, size_t size) {
    fs::path p = root_ / "out" / name;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::error_code ec;
      // For a missing file file_size gives the largest value there is, which passes the size test;
      // !ec sorts that out.
      if (fs::file_size(p, ec) >= size && !ec) break;
      if (std::chrono::steady_clock::now() > deadline) break;
      pause20ms();
    }
    return readAll(p);
  }

  const std::string& server() const { return server_; }

 private:
  std::string lastLogLine() {
    // stderr comes second, so its last line wins over error_log when it has one.
    std::istringstream in(readAll(root_ / "log" / "error_log") + readAll(root_ / "log" / "stderr"));
    std::string line, last = "(no log)";
    while (std::getline(in, line)) {
      if (!line.empty()) last = line;
    }
    return last;
  }

  fs::path root_;
  int port_ = 0;
  // 0 when there is no child to end; kill with 0 would signal the test's own process group.
  pid_t pid_ = 0;
  std::string server_;
};

class PrintQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cupsd_ = new LocalCupsd;
    whyNot_ = cupsd_->start();
    if (whyNot_.empty()) {
      std::string failed = cupsd_->addQueue("labels", true);
      if (failed.empty()) failed = cupsd_->addQueue("closed", false);
      if (!failed.empty()) whyNot_ = "cupsd did not add the test queues: " + failed;
    }
  }
  static void TearDownTestSuite() {
    // Needed after a failed start as well, which may leave a folder or a process behind.
    cupsd_->stop();
    delete cupsd_;
    cupsd_ = nullptr;
  }
  void SetUp() override {
    // Skipping returns from SetUp at once, so useServer is not called; TearDown runs all the same.
    if (!whyNot_.empty()) GTEST_SKIP() << whyNot_;
    useServer(cupsd_->server());
  }
  void TearDown() override { useServer(""); }

  static LocalCupsd* cupsd_;
  static std::string whyNot_;
};

LocalCupsd* PrintQueueTest::cupsd_ = nullptr;
std::string PrintQueueTest::whyNot_;

// Bytes that a text file would not keep as they are: a NUL, CR LF, bytes above
// 127, and more than one write's worth.
std::string samplePdf() {
  std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\r\n";
  // The NUL is added as a char, since inside a literal it would end the text. The whole comes to
  // 248912 bytes.
  for (int i = 0; i < 20000; ++i) pdf += "obj " + std::to_string(i) + '\0' + "\xff\r\n";
  return pdf + "%%EOF\n";
}

TEST_F(PrintQueueTest, APdfReachesTheQueueByteForByteWithItsJobNumber) {
  const std::string pdf = samplePdf();
  int first = submitPdf("labels", "DECK labels", pdf);
  EXPECT_GT(first, 0);
  // The job may be printed after submitPdf returns, so output() waits for the full size.
  EXPECT_EQ(cupsd_->output("labels", pdf.size()), pdf);
  // Each document is a job of its own.
  int second = submitPdf("labels", "DECK labels", "%PDF-1.4\n%%EOF\n");
  EXPECT_GT(second, first);
}

TEST_F(PrintQueueTest, AQueueThatIsNotThereIsNamedInTheMessage) {
  try {
    submitPdf("no-such-queue", "DECK labels", samplePdf());
    FAIL() << "a job went to a queue that does not exist";
  } catch (const PrintQueueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "there is no print queue no-such-queue at " + cupsd_->server());
  }
}

TEST_F(PrintQueueTest, AQueueNotAcceptingJobsRefusesTheDocument) {
  try {
    submitPdf("closed", "DECK labels", samplePdf());
    FAIL() << "a queue that accepts no jobs took one";
  } catch (const PrintQueueError& e) {
    std::string message = e.what();
    // rfind with position 0 tests the start alone; the reason after it is the service's own
    // wording.
    EXPECT_EQ(message.rfind("print queue closed refused the job: ", 0), 0u) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST_F(PrintQueueTest, TheServiceListsItsQueuesSorted) {
  PrintQueues found = CupsSpooler().queues();
  EXPECT_EQ(found.names, (std::vector<std::string>{"closed", "labels"}));
  // The test's service was given no default.
  EXPECT_EQ(found.defaultName, "");
}

// These need no print service.

// A socket on 127.0.0.1 that takes connections (the system completes them
// without an accept) and never says a word: a service that has hung.
struct SilentService {
  SilentService() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 16) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port = ntohs(a.sin_port);
    }
  }
  ~SilentService() { ::close(fd); }
  std::string server() const { return "127.0.0.1:" + std::to_string(port); }
  int fd = -1;
  int port = 0;
};

// What the scripted service below does with the document.
enum class DocumentEnd { Refused, CutOffMidway, NeverAnswered };

// A print service the test scripts, in a child process of its own on a
// SilentService's socket: it knows one queue, "office", makes job 7 for it and
// answers a cancel, and does with the document what it is told. It notes each
// operation in a file, which ops() reads back.
class ScriptedService {
 public:
  explicit ScriptedService(DocumentEnd end) {
    char tmpl[] = "/tmp/maildeck-ipp-XXXXXX";
    int log = ::mkstemp(tmpl);
    ::close(log);
    log_ = tmpl;
    pid_ = ::fork();
    if (pid_ == 0) {
      serve(end);
      ::_exit(0);
    }
  }
  ~ScriptedService() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::unlink(log_.c_str());
  }
  std::string server() const { return socket_.server(); }
  std::string ops() const { return readAll(log_); }

 private:
  void note(const std::string& what) { std::ofstream(log_, std::ios::app) << what << ' '; }

  void serve(DocumentEnd end) {
    for (;;) {
      http_t* http = httpAcceptConnection(socket_.fd, 1);
      if (http == nullptr) return;
      answer(http, end);
      httpClose(http);
    }
  }

  // One request on the connection; false when the connection is done.
  bool answer(http_t* http, DocumentEnd end) {
    char uri[1024];
    if (httpReadRequest(http, uri, sizeof uri) != HTTP_STATE_POST) return false;
    http_status_t status;
    while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    if (status != HTTP_STATUS_OK) return false;
    if (httpGetExpect(http) == HTTP_STATUS_CONTINUE) httpWriteResponse(http, HTTP_STATUS_CONTINUE);
    ipp_t* request = ippNew();
    ipp_state_t state;
    while ((state = ippRead(http, request)) != IPP_STATE_DATA) {
      if (state == IPP_STATE_ERROR) return false;
    }
    const ipp_op_t op = ippGetOperation(request);
    ipp_t* response = ippNewResponse(request);
    if (op == IPP_OP_CREATE_JOB) {
      ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
      note("create");
    } else if (op == IPP_OP_SEND_DOCUMENT) {
      note("document");
      char buffer[8192];
      size_t got = 0;
      ssize_t n;
      while ((n = httpRead2(http, buffer, sizeof buffer)) > 0) {
        got += static_cast<size_t>(n);
        // A service stopped while the document comes in.
        if (end == DocumentEnd::CutOffMidway && got > 64 * 1024) {
          ippDelete(request);
          ippDelete(response);
          return false;
        }
      }
      if (end == DocumentEnd::NeverAnswered) {
        for (;;) ::pause();
      }
      if (end == DocumentEnd::Refused) {
        ippSetStatusCode(response, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED);
        ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                     "the office printer takes no PDF");
      }
    } else if (op == IPP_OP_CANCEL_JOB) {
      note("cancel");
    } else if (op == IPP_OP_GET_JOB_ATTRIBUTES) {
      ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
      // As a service says of a job whose document never arrived whole.
      ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "number-of-documents", 0);
    }
    ippDelete(request);
    httpClearFields(http);
    // One request a connection: the service is one process, and a cancel comes
    // on a connection of its own while the first is still open.
    httpSetKeepAlive(http, HTTP_KEEPALIVE_OFF);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(response));
    httpWriteResponse(http, HTTP_STATUS_OK);
    ippWrite(http, response);
    ippDelete(response);
    return true;
  }

  SilentService socket_;
  std::string log_;
  pid_t pid_ = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Small limits, so that a service that keeps quiet costs the test a moment.
constexpr QueueTimeLimits kBrief{0.5, 0.4};

// A document large enough to be cut off in the middle.
std::string largePdf() { return "%PDF-1.4\n" + std::string(400 * 1024, 'x') + "\n%%EOF\n"; }

struct Outcome {
  int job = 0;
  std::string message;
  bool cancelled = false;
  double seconds = 0;
};

Outcome submitTo(const std::string& server, const std::string& pdf,
                 const std::function<bool()>& stop = {}) {
  useServer(server);
  Outcome o;
  const auto start = std::chrono::steady_clock::now();
  try {
    o.job = submitPdf("office", "DECK labels", pdf, stop, kBrief);
  } catch (const PrintQueueCancelled& e) {
    o.message = e.what();
    o.cancelled = true;
  } catch (const PrintQueueError& e) {
    o.message = e.what();
  }
  o.seconds = secondsSince(start);
  useServer("");
  return o;
}

TEST(PrintQueueFaults, AServiceThatTakesTheConnectionAndNeverAnswersIsGivenUpInTime) {
  SilentService silent;
  ASSERT_NE(silent.port, 0);
  Outcome o = submitTo(silent.server(), samplePdf());
  EXPECT_EQ(o.job, 0);
  EXPECT_EQ(o.message, "the print service at " + silent.server() + " did not answer in 0.4 s");
  EXPECT_GE(o.seconds, 0.35);
  EXPECT_LT(o.seconds, 2.0);
  // The queue list waits no longer.
  useServer(silent.server());
  EXPECT_THROW(printQueues(kBrief), PrintQueueError);
  useServer("");
}

TEST(PrintQueueFaults, AServiceStoppedMidDocumentIsAFailureAndTheJobIsCancelled) {
  ScriptedService service(DocumentEnd::CutOffMidway);
  Outcome o = submitTo(service.server(), largePdf());
  EXPECT_EQ(o.job, 0) << "a document cut off was taken for sent";
  EXPECT_EQ(o.message.rfind("print queue office did not take the document: ", 0), 0u) << o.message;
  EXPECT_EQ(o.message.find("Success"), std::string::npos) << o.message;
  EXPECT_EQ(o.message.find("left on the queue"), std::string::npos) << o.message;
  EXPECT_EQ(service.ops(), "create document cancel ");
  EXPECT_LT(o.seconds, 2.0);
}

TEST(PrintQueueFaults, ARefusedDocumentGivesTheServicesOwnWords) {
  ScriptedService service(DocumentEnd::Refused);
  Outcome o = submitTo(service.server(), samplePdf());
  EXPECT_EQ(o.job, 0);
  EXPECT_EQ(o.message,
            "print queue office did not take the document: the office printer takes no PDF");
  EXPECT_EQ(service.ops(), "create document cancel ");
}

TEST(PrintQueueFaults, ADocumentNeverAnsweredIsGivenUpAndTheJobSaidToBeLeft) {
  ScriptedService service(DocumentEnd::NeverAnswered);
  Outcome o = submitTo(service.server(), samplePdf());
  EXPECT_EQ(o.job, 0);
  // The service that did not answer the document does not answer its cancel
  // either, and the message says the job may still be there.
  EXPECT_EQ(o.message, "print queue office did not take the document: the print service at " +
                           service.server() + " did not answer in 0.4 s (job 7 may be left on "
                           "the queue)");
  EXPECT_LT(o.seconds, 2.5);
}

TEST(PrintQueueFaults, AStopAskedForEndsTheWaitAtOnce) {
  SilentService silent;
  useServer(silent.server());
  const auto start = std::chrono::steady_clock::now();
  // No answer would come for 3 s; the caller asks to stop once 1.2 s have
  // passed (libcups's own wait for a request's "100 Continue", the first
  // second of it, asks nobody).
  try {
    submitPdf("office", "DECK labels", samplePdf(), [&] { return secondsSince(start) >= 1.2; },
              {0.5, 3.0});
    ADD_FAILURE() << "a service that never answered took a job";
  } catch (const PrintQueueCancelled& e) {
    EXPECT_EQ(std::string(e.what()), "printing to queue office cancelled");
  }
  EXPECT_LT(secondsSince(start), 1.2 + 0.3);
  useServer("");
}

TEST(PrintQueue, AServiceThatDoesNotAnswerIsSaidToBeDown) {
  int port = freePort();
  useServer("127.0.0.1:" + std::to_string(port));
  try {
    submitPdf("labels", "DECK labels", "%PDF-1.4\n%%EOF\n");
    ADD_FAILURE() << "a job went to a service that is not running";
  } catch (const PrintQueueError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot reach the print service at 127.0.0.1:" +
                                         std::to_string(port) + ": Connection refused");
  }
  useServer("");
}

TEST(PrintQueue, NamesTheServiceCannotTakeAreRefusedBeforeAnyConnection) {
  struct Case {
    std::string name;
    bool plausible;
  };
  // The limit is tried on both sides: 127 characters pass, 128 do not.
  const Case cases[] = {
      {"office-laser", true}, {"HP_LaserJet_4", true}, {std::string(127, 'q'), true},
      {"", false},  {"two words", false}, {"printer/instance", false}, {"tab\there", false},
      {"a#b", false}, {"caf\xc3\xa9", false}, {std::string(128, 'q'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plausibleQueueName(c.name), c.plausible) << '"' << c.name << '"';
  }
  // The service is not asked: a name with a newline gives its own message, shown safely.
  useServer("127.0.0.1:" + std::to_string(freePort()));
  try {
    // Had the name been sent, the message would be about a service that does not answer, as nobody
    // listens on that port.
    submitPdf("bad\nname", "t", "");
    ADD_FAILURE() << "an impossible queue name was sent";
  } catch (const PrintQueueError& e) {
    EXPECT_EQ(std::string(e.what()), "not a print queue name: \"bad?name\"");
  }
  useServer("");
}

}  // namespace
}  // namespace maildeck
