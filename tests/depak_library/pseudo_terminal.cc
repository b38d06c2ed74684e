/*
 * Lets a test sit on the master side of a pseudo-terminal while a child program, or the test
 * process's own stderr, uses the slave side. What the master yields gathers in one growing string,
 * and a position in it marks where the next wait starts to search. StartOnTerminal gives the child
 * the slave and closes the parent's copy, so that the child's end can show up as a failed read.
 * FinishProgram then reaps the child and drains and closes its pipe.
 */
#include "tests/depak_library/pseudo_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace {

// The monotonic clock keeps a change of the system time from stretching or cutting short a
// timeout.
int64_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
    ADD_FAILURE() << "cannot open a pseudo-terminal: " << strerror(errno);
  // Other programs that the test starts must not inherit either end: a stray slave would hold back
  // the EIO that ends WaitFor. The copies that dup2 makes do not carry this flag, so a child still
  // keeps its 0 and 2.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
  CloseSlave();
  if (master_ >= 0) close(master_);
}

void PseudoTerminal::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

bool PseudoTerminal::WaitFor(const std::string &text, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    // The search comes before the read, as an earlier read may already have brought this text in.
    size_t found = shown_.find(text, consumed_);
    if (found != std::string::npos) {
      // With "a? b?" shown, two waits for "?" move this to 2 and then to 5, so one prompt cannot
      // answer both.
      consumed_ = found + text.size();
      return true;
    }
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    struct pollfd ready = {master_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check above decides.
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;  // EIO: every slave is closed
    shown_.append(chunk, static_cast<size_t>(got));
  }
}

void PseudoTerminal::Type(const std::string &keys) {
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void PseudoTerminal::SetWidth(unsigned short columns) {
  struct winsize size = {};
  size.ws_row = 24;
  size.ws_col = columns;
  ASSERT_EQ(0, ioctl(master_, TIOCSWINSZ, &size)) << strerror(errno);
}

StderrOnTerminal::StderrOnTerminal(const PseudoTerminal &terminal) : savedStderr_(dup(2)) {
  dup2(terminal.slave(), 2);
}

StderrOnTerminal::~StderrOnTerminal() {
  dup2(savedStderr_, 2);
  close(savedStderr_);
}

TerminalProgram StartOnTerminal(const std::vector<std::string> &argv,
                                const std::vector<std::string> &environment,
                                PseudoTerminal *terminal) {
  std::vector<std::string> args = argv;
  ProcessOptions options;
  options.environment = environment;
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char *> argp = NullTerminatedPointers(args);
  std::vector<char *> envp = NullTerminatedPointers(env);
  TerminalProgram program;
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe";
    return program;
  }
  // The argument and environment arrays are built before the fork, since the child of a threaded
  // process may call only async-signal-safe functions until execve.
  program.pid = fork();
  if (program.pid == 0) {
    dup2(terminal->slave(), 0);
    dup2(output[1], 1);
    dup2(terminal->slave(), 2);
    execve(argp[0], argp.data(), envp.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  // While the parent held this write end, the read loop in FinishProgram would never meet the end
  // of the file.
  close(output[1]);
  terminal->CloseSlave();
  program.standardOutput = output[0];
  return program;
}

int FinishProgram(const TerminalProgram &program, std::string *standardOutput, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  int status = 0;
  while (waitpid(program.pid, &status, WNOHANG) == 0) {
    if (NowMs() > deadline) {
      ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms";
      kill(program.pid, SIGKILL);
      waitpid(program.pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  char chunk[4096];
  ssize_t got;
  while ((got = read(program.standardOutput, chunk, sizeof chunk)) > 0)
    standardOutput->append(chunk, static_cast<size_t>(got));
  close(program.standardOutput);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
