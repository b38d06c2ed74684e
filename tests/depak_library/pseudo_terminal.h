// A pseudo-terminal for tests of what the library draws or asks on a
// terminal: the test reads what the terminal shows and types into it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PseudoTerminal {
 public:
  PseudoTerminal();  // a failure to open one fails the test
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal &) = delete;
  PseudoTerminal &operator=(const PseudoTerminal &) = delete;

  int slave() const { return slave_; }
  // After a child has the slave, the parent closes its own copy.
  void CloseSlave();

  // Reads until text shows up after what earlier waits consumed; false
  // when timeoutMs pass first or the terminal closes.
  bool WaitFor(const std::string &text, int timeoutMs = 20000);
  // Everything shown so far.
  const std::string &shown() const { return shown_; }
  void Type(const std::string &keys);
  // The size that programs on it read with TIOCGWINSZ (a new one is 0 by 0).
  void SetWidth(unsigned short columns);

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string shown_;
  size_t consumed_ = 0;
};

// Puts the terminal's slave on stderr of the test process for the life of
// the object.
class StderrOnTerminal {
 public:
  explicit StderrOnTerminal(const PseudoTerminal &terminal);
  ~StderrOnTerminal();
  StderrOnTerminal(const StderrOnTerminal &) = delete;
  StderrOnTerminal &operator=(const StderrOnTerminal &) = delete;

 private:
  int savedStderr_;
};

// A program started with stdin and stderr on the terminal and stdout on a
// pipe, environment entries NAME=VALUE added to the test's own.
struct TerminalProgram {
  pid_t pid = -1;
  int standardOutput = -1;
};
TerminalProgram StartOnTerminal(const std::vector<std::string> &argv,
                                const std::vector<std::string> &environment,
                                PseudoTerminal *terminal);

// The program's exit status (-1 when it did not exit normally, or was killed
// after timeoutMs), and what it wrote to stdout.
int FinishProgram(const TerminalProgram &program, std::string *standardOutput,
                  int timeoutMs = 30000);
