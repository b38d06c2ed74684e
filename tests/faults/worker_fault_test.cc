// Faults of the engine inside the worker process (the test build of the
// engine, depak-test-engine.so, installed as depak-engine.so in a private
// folder): whatever the engine does, ovak ends with the documented result as
// its exit status and RetCode, the report says why, and no temporary file
// is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/wild_fixtures.h"
#include "tests/faults/test_engine_install.h"
#include "tests/support/process.h"

namespace {

// Names created in a folder while it was watched.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string &folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_CREATE), 0);
  }
  ~CreationWatch() { close(fd_); }
  std::set<std::string> Created() {
    std::set<std::string> names;
    alignas(struct inotify_event) char buffer[16384];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char *at = buffer; at < buffer + got;) {
        auto *event = reinterpret_cast<struct inotify_event *>(at);
        if (event->len > 0) names.insert(event->name);
        at += sizeof *event + event->len;
      }
    }
    return names;
  }

 private:
  int fd_ = -1;
};

class WorkerFaultTest : public TestEngineTest {};

struct FaultRow {
  const char *fault;
  int16_t result;
  std::string line;
};

const FaultRow kFaults[] = {
    // The signal's name follows (a sanitizer build reports a crash and aborts).
    {"crash", kDepakWorkFailed, "the archive work crashed ("},
    {"exit", kDepakWorkFailed, "the archive work was ended inside the archive library"},
    {"loop", kDepakWorkStalled,
     "the archive work made no progress for " + std::to_string(kTestWatchdogSeconds) +
         " seconds and was stopped"},
    {"memory", kDepakOutOfMemory,
     "the archive work ran out of memory (bound " + std::to_string(kTestMemoryLimitMb) + " MB)"},
};

TEST_F(WorkerFaultTest, EachFaultGivesItsResultAsExitStatusAndRetCode) {
  ASSERT_EQ(0, Ovak("", {"fDePak", "work.txt", "a", "two.zip", "one.txt", "two.txt"}).exitStatus);
  for (const FaultRow &row : kFaults) {
    SCOPED_TRACE(row.fault);
    // At the second entry, once the first is extracted and reported.
    ProcessOptions options = Options(row.fault);
    options.environment.push_back("DEPAK_TEST_FAULT_AT=2");
    auto start = std::chrono::steady_clock::now();
    ProcessResult extracted = RunProcess({dir_.Join("bin/ovak"), "fDePak", "work.txt", "x",
                                          "two.zip", "-o", std::string("out-") + row.fault},
                                         options);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(0, extracted.signal) << "ovak itself was ended";
    EXPECT_EQ(row.result, extracted.exitStatus) << extracted.standardError;
    EXPECT_EQ(std::to_string(row.result), RetCode());
    std::string report = Report();
    // The lines the engine wrote before the fault survive it.
    EXPECT_EQ(0u, report.find("extracted: one.txt\n")) << report;
    EXPECT_NE(std::string::npos, report.find("\n" + row.line)) << report;
    // A bound on the whole run, far above the watchdog: a run that never ends fails here.
    EXPECT_LT(took, std::chrono::seconds(10 * kTestWatchdogSeconds));
  }
}

TEST_F(WorkerFaultTest, AFaultHalfWayThroughAnAddLeavesTheArchiveAndNoTemporary) {
  for (const FaultRow &row : kFaults) {
    SCOPED_TRACE(row.fault);
    CreationWatch watch(work_);
    ProcessResult added = Ovak(row.fault, {"fDePak", "work.txt", "a", "arc.zip", "two.txt"});
    EXPECT_EQ(row.result, added.exitStatus) << Report();
    EXPECT_EQ(std::to_string(row.result), RetCode());
    std::string now;
    ASSERT_TRUE(ReadFile(work_ + "/arc.zip", &now));
    EXPECT_EQ(archive_, now);
    // The new copy has no name while it is written; none may be left either.
    for (const std::string &name : watch.Created())
      EXPECT_FALSE(name.rfind("arc.zip.new-", 0) == 0 && FileExists(work_ + "/" + name))
          << name << " was left behind";
  }
}

// libarchive refused memory under the worker's bound: out of memory, also
// when it happens as the archive is opened.
TEST_F(WorkerFaultTest, MemoryThatLibarchiveIsRefusedIsOutOfMemory) {
  WriteFile(work_ + "/big.tar.xz", TarXzWithHugeDictionary());
  for (const char *letter : {"l", "t", "x"}) {
    SCOPED_TRACE(letter);
    ProcessResult run = Ovak("", {"fDePak", "work.txt", letter, "big.tar.xz"});
    EXPECT_EQ(kDepakOutOfMemory, run.exitStatus) << Report();
    EXPECT_EQ(std::to_string(kDepakOutOfMemory), RetCode());
    EXPECT_NE(std::string::npos,
              Report().find("out of memory while opening: big.tar.xz (Lzma library error: "
                            "Cannot allocate memory)"))
        << Report();
  }
  EXPECT_EQ(0, Ovak("", {"DePakCheckArchive", "work.txt", "big.tar.xz", "1"}).exitStatus);
}

TEST_F(WorkerFaultTest, ACheckWhoseWorkerFailsAnswersNotReadable) {
  EXPECT_EQ(1, Ovak("", {"DePakCheckArchive", "work.txt", "arc.zip", "1"}).exitStatus);
  for (const FaultRow &row : kFaults) {
    SCOPED_TRACE(row.fault);
    ProcessResult checked = Ovak(row.fault, {"fDePakCheckArchive", "work.txt", "arc.zip", "1"});
    EXPECT_EQ(0, checked.exitStatus);
    EXPECT_EQ("0", RetCode());
  }
}

// ovak in a process group of its own, as a terminal's foreground job; the
// group gets SIGINT as a terminal's Ctrl-C would send it.
TEST_F(WorkerFaultTest, CtrlCDuringTheWorkGivesTheInterruptedResultAndOvakLives) {
  WriteFile(dir_.Join("config/ARCHIVER.INI"), "[DEPAK]\nWatchdogSeconds=120\n");
  ProcessOptions options = Options("slow");
  std::string started = work_ + "/out/test-fault-started";
  options.environment.push_back("DEPAK_TEST_STARTED=" + started);
  std::vector<std::string> environment = ChildEnvironment(options);
  std::vector<char *> envp = NullTerminatedPointers(environment);
  std::vector<std::string> args = {
      dir_.Join("bin/ovak"), "fDePak", "work.txt", "x", "arc.zip", "-o", "out"};
  std::vector<char *> argv = NullTerminatedPointers(args);
  pid_t ovak = fork();
  ASSERT_GE(ovak, 0);
  if (ovak == 0) {
    setpgid(0, 0);
    if (chdir(work_.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  setpgid(ovak, ovak);
  for (int waited = 0; waited < 30000 && !FileExists(started); waited += 10) usleep(10000);
  EXPECT_TRUE(FileExists(started)) << "the work never began";
  EXPECT_EQ(0, kill(-ovak, SIGINT));
  int status = 0;
  ASSERT_EQ(ovak, waitpid(ovak, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "ovak was ended by signal " << WTERMSIG(status);
  EXPECT_EQ(kDepakInterrupted, WEXITSTATUS(status));
  EXPECT_EQ(std::to_string(kDepakInterrupted), RetCode());
  EXPECT_NE(std::string::npos,
            Report().find("interrupted by a signal; the work was stopped and undone"))
      << Report();
}

// A rar of one symbolic link whose stored target claims 0x6000000000000001
// bytes, with one byte after the header: libarchive asks for a buffer of
// 0xC000000000000000 bytes to read it whole.
std::string RarAskingForExabytes() {
  std::string header;
  auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  const uint64_t packed = 0x6000000000000001u;
  put(0x74, 1);             // a file's header
  put(0x8000 | 0x0100, 2);  // with a size of its own, 64-bit sizes
  put(7 + 34, 2);
  put(packed & 0xffffffffu, 4);
  put(0, 4);           // unpacked size
  put(3, 1);           // made on Unix
  put(0, 4);           // data CRC
  put(0x21000000, 4);  // time
  put(29, 1);
  put(0x30, 1);     // stored
  put(1, 2);        // name length
  put(0xA1FF, 4);   // a symbolic link
  put(packed >> 32, 4);
  put(0, 4);
  header += "l";
  uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef *>(header.data()), static_cast<uInt>(header.size())));
  std::string rar("Rar!\x1a\x07\x00", 7);
  rar += static_cast<char>(crc & 0xff);
  rar += static_cast<char>((crc >> 8) & 0xff);
  return rar + header + "x";
}

// A sanitizer's allocator stands in for the C library's: the worker cannot
// tell such a request from any other there.
#if defined(__SANITIZE_ADDRESS__)
const int16_t kBeyondAnyArchiveResult = kDepakOutOfMemory;
#else
const int16_t kBeyondAnyArchiveResult = kDepakDamagedArchive;
#endif

TEST_F(WorkerFaultTest, MemoryBeyondAnyArchiveIsDamageNotOutOfMemory) {
  WriteFile(work_ + "/huge.rar", RarAskingForExabytes());
  for (const char *letter : {"l", "t", "x"}) {
    SCOPED_TRACE(letter);
    ProcessResult run = Ovak("", {"fDePak", "work.txt", letter, "huge.rar"});
    EXPECT_EQ(kBeyondAnyArchiveResult, run.exitStatus) << Report();
    EXPECT_EQ(std::to_string(kBeyondAnyArchiveResult), RetCode());
  }
  // The same request, then an exit() as libarchive makes at times.
  ProcessResult run = Ovak("absurd", {"fDePak", "work.txt", "t", "arc.zip"});
  EXPECT_EQ(kBeyondAnyArchiveResult, run.exitStatus) << Report();
  if (kBeyondAnyArchiveResult == kDepakDamagedArchive) {
    EXPECT_NE(std::string::npos,
              Report().find("damaged archive: it asks for more memory than any archive needs"))
        << Report();
  }
}

// The pid of a child of parent, or -1 while it has none.
pid_t ChildOf(pid_t parent) {
  std::string children;
  std::string path = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children";
  if (!ReadFile(path, &children) || children.empty()) return -1;
  return static_cast<pid_t>(std::stol(children));
}

// True once pid is gone, or a zombie that no one has reaped yet.
bool Ended(pid_t pid) {
  std::string stat;
  if (!ReadFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return true;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST_F(WorkerFaultTest, AWorkerNeverOutlivesAnOvakKilledOutright) {
  WriteFile(dir_.Join("config/ARCHIVER.INI"), "[DEPAK]\nWatchdogSeconds=120\n");
  for (const char *fault : {"loop", "slow"}) {
    SCOPED_TRACE(fault);
    ProcessOptions options = Options(fault);
    std::vector<std::string> environment = ChildEnvironment(options);
    std::vector<char *> envp = NullTerminatedPointers(environment);
    std::vector<std::string> args = {dir_.Join("bin/ovak"), "DePak", "work.txt", "t", "arc.zip"};
    std::vector<char *> argv = NullTerminatedPointers(args);
    pid_t ovak = fork();
    ASSERT_GE(ovak, 0);
    if (ovak == 0) {
      if (chdir(work_.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    pid_t worker = -1;
    for (int waited = 0; waited < 10000 && worker < 0; waited += 10) {
      usleep(10000);
      worker = ChildOf(ovak);
    }
    ASSERT_GT(worker, 0) << "no worker was started";
    // Well inside its loop or its wait.
    usleep(300000);
    EXPECT_FALSE(Ended(worker));
    EXPECT_EQ(0, kill(ovak, SIGKILL));
    EXPECT_EQ(ovak, waitpid(ovak, nullptr, 0));
    bool ended = false;
    for (int waited = 0; waited < 5000 && !ended; waited += 10) {
      usleep(10000);
      ended = Ended(worker);
    }
    EXPECT_TRUE(ended) << "the worker outlived ovak";
    if (!ended) kill(worker, SIGKILL);
  }
}

}  // namespace

namespace {

// libarchive ends the process when a name cannot be converted and errno says
// ENOMEM, stale or not: a header is read with errno cleared.
TEST_F(WorkerFaultTest, AStaleOutOfMemoryBeforeAHeaderDoesNotEndTheWork) {
  WriteFile(work_ + "/names.rar", Rar5WithUndecodableName());
  ProcessResult listed = Ovak("enomem", {"fDePak", "work.txt", "l", "names.rar"});
  EXPECT_EQ(0, listed.signal);
  std::string report = Report();
  EXPECT_EQ(kDepakRefusedPath, listed.exitStatus) << report;
  EXPECT_NE(std::string::npos, report.find("  ok.txt\n")) << report;
  EXPECT_NE(std::string::npos, report.find("refused entry whose name cannot be read: entry 2"))
      << report;
  EXPECT_EQ(std::string::npos, report.find("archive work")) << report;
}

}  // namespace
