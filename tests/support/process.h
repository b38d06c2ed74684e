// Runs a built program as a separate process, as a caller of OVAK would.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ProcessOptions {
  std::string workingDirectory;             // empty: the test's own
  std::vector<std::string> environment;     // NAME=VALUE added to or replacing the test's
  std::vector<std::string> unsetVariables;  // removed from the child's environment
  std::string runAsUser;                    // non-empty: run through runuser -u USER --
  std::string standardInput;                // fed to the child, then closed
  // Called on a thread of its own as soon as the child runs, with its
  // process number (to watch it or send it a signal); joined before the end.
  std::function<void(pid_t child)> whileRunning;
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

// Path of a file that the build put beside the test binaries (for example
// "ovak" or "DEPAK.DLL"), taken from the OVAK_BUILD_DIR environment variable
// that CTest sets.
std::string BuildPath(const std::string &name);
