// Runs a built program as a separate process, as a caller of OVAK would.
#pragma once

#include <string>
#include <vector>

struct ProcessOptions {
  std::string workingDirectory;             // empty: the test's own
  std::vector<std::string> environment;     // NAME=VALUE added to or replacing the test's
  std::vector<std::string> unsetVariables;  // removed from the child's environment
  std::string runAsUser;                    // non-empty: run through runuser -u USER --
  std::string alsoInGroup;                  // with runAsUser: a supplementary group as well
  std::string standardInput;                // fed to the child, then closed
};

struct ProcessResult {
  int exitStatus = -1;  // 0..255, or -1 when the child did not exit normally
  int signal = 0;       // the signal that ended it, if any
  std::string standardOutput;
  std::string standardError;
};

// The environment a child started with these options gets.
std::vector<std::string> ChildEnvironment(const ProcessOptions &options);

// The strings as an argv or envp array ending in null; valid while strings is.
std::vector<char *> NullTerminatedPointers(std::vector<std::string> &strings);

ProcessResult RunProcess(const std::vector<std::string> &argv, const ProcessOptions &options = {});

// A child started and not yet waited for, for a test that acts while it runs.
struct StartedProcess {
  int pid = -1;
  int input = -1, output = -1, errors = -1;  // our ends of its standard streams
};

// pid is runuser's when the child runs as another user.
StartedProcess StartProcess(const std::vector<std::string> &argv,
                            const ProcessOptions &options = {});
// Feeds it input, collects what it writes and waits for it to end.
ProcessResult FinishProcess(const StartedProcess &process, const std::string &input = "");

// Every process below pid, nearest first: the worker that does the archive work.
std::vector<int> ProcessesBelow(int pid);

// Path of a file that the build put beside the test binaries (for example
// "ovak" or "DEPAK.DLL"), taken from the OVAK_BUILD_DIR environment variable
// that CTest sets.
std::string BuildPath(const std::string &name);
