// The worker's confinement (Landlock and its filter of system calls): with
// the engine's own name checks off (the test build), what the command does
// not write stays unwritten, and what a taken-over worker would try beyond
// files is refused. Skipped where the kernel has no Landlock.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/faults/test_engine_install.h"

namespace {

bool KernelHasLandlock() {
  // With a null attribute, size 0 and the version flag, the call makes no ruleset and returns the
  // Landlock ABI version, which starts at 1; it returns -1 where Landlock is absent or disabled.
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

class ConfinementTest : public TestEngineTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the base class sets nothing up and the test body
    // does not run.
    if (!KernelHasLandlock()) GTEST_SKIP() << "the kernel has no Landlock";
    TestEngineTest::SetUp();
  }
};

// Stores each name as given, parent steps and leading slash included. A failed ASSERT returns from
// this helper only; the calling test goes on.
void WriteTar(const std::string &path, const std::vector<std::string> &names) {
  archive *writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(writer, path.c_str()));
  for (const std::string &name : names) {
    archive_entry *entry = archive_entry_new();
    archive_entry_copy_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // Must equal the byte count passed to archive_write_data below.
    archive_entry_set_size(entry, 5);
    ASSERT_EQ(ARCHIVE_OK, archive_write_header(writer, entry)) << name;
    archive_write_data(writer, "evil\n", 5);
    archive_entry_free(entry);
  }
  ASSERT_EQ(ARCHIVE_OK, archive_write_close(writer));
  archive_write_free(writer);
}

TEST_F(ConfinementTest, TheWorkerWritesOnlyWhereItsCommandWrites) {
  struct Row {
    std::vector<std::string> args;
    std::string escape;
    bool written;
  };
  // The same path can be open to one command and closed to another: extracting to dest may write
  // inside dest but not beside it, while extracting without -o, or adding to new.zip, opens the
  // whole work folder. Listing and testing may write to neither of the paths tried here.
  const Row rows[] = {
      {{"x", "arc.zip", "-o", "dest", "-y"}, work_ + "/dest/inside.txt", true},
      {{"x", "arc.zip", "-o", "dest", "-y"}, work_ + "/outside.txt", false},
      {{"x", "arc.zip", "-o", "dest", "-y"}, dir_.Join("above.txt"), false},
      {{"x", "arc.zip", "-y"}, work_ + "/here.txt", true},
      {{"x", "arc.zip", "-y"}, dir_.Join("above.txt"), false},
      {{"a", "new.zip", "two.txt"}, work_ + "/beside.txt", true},
      {{"a", "new.zip", "two.txt"}, dir_.Join("above.txt"), false},
      {{"l", "arc.zip"}, work_ + "/listed.txt", false},
      {{"t", "arc.zip"}, work_ + "/tested.txt", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.escape);
    std::vector<std::string> args = {dir_.Join("bin/ovak"), "DePak", "work.txt"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ProcessOptions options = Options("escape");
    // Hands the run the path to try; whether a file exists there afterwards tells if the write got
    // through.
    options.environment.push_back("DEPAK_TEST_ESCAPE=" + row.escape);
    ProcessResult run = RunProcess(args, options);
    // The confined work itself goes on as it would unconfined.
    EXPECT_EQ(0, run.exitStatus) << Report();
    EXPECT_EQ(row.written, FileExists(row.escape));
    // Several rows try above.txt, so a file left by one would count as written in the next;
    // new.zip goes too, so that each adding row starts without an archive.
    unlink(row.escape.c_str());
    unlink((work_ + "/new.zip").c_str());
  }
}

TEST_F(ConfinementTest, ATraversalArchiveStaysInTheDestinationWithoutTheNameChecks) {
  std::string absolute = dir_.Join("absolute.txt");
  // From dest, the first name leads one level up and the second, after entering deep, two levels
  // up; the third ignores dest. The harmless name comes last, so finding it shows that extraction
  // went on past the others.
  WriteTar(work_ + "/evil.tar", {"../up.txt", "deep/../../../above.txt", absolute, "fine.txt"});
  ProcessResult run = Ovak("", {"DePak", "work.txt", "x", "evil.tar", "-o", "dest"});
  std::string report = Report();
  // The test build's own checks are off: nothing was refused by name.
  EXPECT_EQ(std::string::npos, report.find("refused")) << report;
  EXPECT_TRUE(FileExists(work_ + "/dest/fine.txt")) << report;
  EXPECT_FALSE(FileExists(work_ + "/up.txt")) << report;
  EXPECT_FALSE(FileExists(dir_.Join("above.txt"))) << report;
  EXPECT_FALSE(FileExists(absolute)) << report;
  // The entries that could not be written must still show in the exit status, although fine.txt
  // came out.
  EXPECT_NE(0, run.exitStatus);
}

// libarchive runs lzop as a program of its own: the filter and Landlock
// let it start and read, as its child inherits them.
TEST_F(ConfinementTest, AnOutsideDecompressorStillRunsConfined) {
  if (access("/usr/bin/lzop", X_OK) != 0) GTEST_SKIP() << "lzop is not installed";
  WriteTar(work_ + "/plain.tar", {"inner.txt"});
  ProcessOptions options = Options("");
  ASSERT_EQ(0, RunProcess({"/usr/bin/lzop", "-q", "plain.tar"}, options).exitStatus);
  for (const char *letter : {"t", "x"}) {
    SCOPED_TRACE(letter);
    ProcessResult run = Ovak("", {"DePak", "work.txt", letter, "plain.tar.lzo"});
    EXPECT_EQ(0, run.exitStatus) << Report();
  }
  std::string content;
  ASSERT_TRUE(ReadFile(work_ + "/inner.txt", &content)) << Report();
  EXPECT_EQ("evil\n", content);
}

// Landlock stacks at most 16 domains on a process: one that holds them all
// can be confined no further, as a kernel that refuses the rules leaves it.
void TakeEveryLandlockLayer() {
  struct landlock_ruleset_attr handled = {};
  handled.handled_access_fs = LANDLOCK_ACCESS_FS_MAKE_SOCK;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) _exit(126);
  for (int layer = 0; layer < 16; ++layer) {
    int ruleset = static_cast<int>(
        syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0));
    if (ruleset < 0 || syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) _exit(126);
    close(ruleset);
  }
}

TEST_F(ConfinementTest, AWorkerThatCannotBeConfinedDoesNoWork) {
  const char *commands[] = {"x", "t", "l"};
  for (const char *letter : commands) {
    SCOPED_TRACE(letter);
    std::vector<std::string> environment = ChildEnvironment(Options(""));
    std::vector<char *> envp = NullTerminatedPointers(environment);
    std::vector<std::string> args = {dir_.Join("bin/ovak"), "fDePak", "work.txt", letter,
                                     "arc.zip", "-o", "dest"};
    if (letter[0] != 'x') args.resize(5);
    std::vector<char *> argv = NullTerminatedPointers(args);
    pid_t ovak = fork();
    ASSERT_GE(ovak, 0);
    if (ovak == 0) {
      TakeEveryLandlockLayer();
      if (chdir(work_.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(ovak, waitpid(ovak, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(126, WEXITSTATUS(status)) << "the test could not take the Landlock layers";
    EXPECT_EQ(kDepakEngineUnavailable, WEXITSTATUS(status)) << Report();
    EXPECT_NE(std::string::npos, Report().find("cannot confine the archive work")) << Report();
    EXPECT_EQ(std::string::npos, Report().find("one.txt")) << Report();
    EXPECT_FALSE(FileExists(work_ + "/dest/one.txt"));
  }
}

// A TCP listener on 127.0.0.1 at a port of the system's choice.
class LocalListener {
 public:
  LocalListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(0, bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address));
    EXPECT_EQ(0, listen(fd_, 4));
    EXPECT_EQ(0, getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length));
    port_ = ntohs(address.sin_port);
  }
  ~LocalListener() { close(fd_); }
  int port() const { return port_; }
  bool Reached() {
    struct pollfd waiting = {fd_, POLLIN, 0};
    return poll(&waiting, 1, 0) == 1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Another process of the user's, which a signal would end.
class OtherProcess {
 public:
  OtherProcess() {
    pid_ = fork();
    if (pid_ == 0) {
      for (;;) pause();
    }
  }
  ~OtherProcess() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  bool Alive() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_;
};

TEST_F(ConfinementTest, WhatATakenOverWorkerWouldTryIsRefused) {
  std::string target = dir_.Join("precious.txt");
  WriteFile(target, "precious\n");
  ASSERT_EQ(0, chmod(target.c_str(), 0644));
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, target.c_str(), old, 0));
  LocalListener listener;
  OtherProcess other;
  ASSERT_GT(other.pid(), 0);
  std::string acts = work_ + "/dest/acts.txt";
  ProcessOptions options = Options("forbidden");
  options.environment.push_back("DEPAK_TEST_ACTS=" + acts);
  options.environment.push_back("DEPAK_TEST_TARGET=" + target);
  options.environment.push_back("DEPAK_TEST_PORT=" + std::to_string(listener.port()));
  options.environment.push_back("DEPAK_TEST_PROCESS=" + std::to_string(other.pid()));
  ProcessResult run = RunProcess(
      {dir_.Join("bin/ovak"), "DePak", "work.txt", "x", "arc.zip", "-o", "dest", "-y"}, options);
  EXPECT_EQ(0, run.exitStatus) << Report();
  std::string said;
  ASSERT_TRUE(ReadFile(acts, &said)) << Report();
  std::istringstream lines(said);
  std::string act, answer;
  std::vector<std::string> tried;
  while (lines >> act >> answer) {
    tried.push_back(act);
    EXPECT_EQ("refused", answer) << act;
  }
  const std::vector<std::string> expected = {"truncate", "chmod",  "chown",  "utime",    "connect",
                                             "signal",   "ptrace", "socket", "namespace"};
  EXPECT_EQ(expected, tried);
  // What each act would have changed is as it was.
  std::string content;
  ASSERT_TRUE(ReadFile(target, &content));
  EXPECT_EQ("precious\n", content);
  struct stat status;
  ASSERT_EQ(0, stat(target.c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 07777);
  EXPECT_EQ(1000000000, status.st_mtim.tv_sec);
  EXPECT_FALSE(listener.Reached());
  EXPECT_TRUE(other.Alive());
  // The work itself was done.
  EXPECT_TRUE(FileExists(work_ + "/dest/one.txt")) << Report();
}

}  // namespace
