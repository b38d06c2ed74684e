/*
 * Starts a child with its three standard streams on pipes, then feeds and drains them in one poll
 * loop until both outputs end, and reaps it. Starting and finishing are separate steps, so a test
 * can act in between; the StartedProcess handed from one to the other carries the pid and the open
 * pipe ends, which finishing closes. Helpers build the child's environment and find its
 * descendants through /proc.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char **environ;

std::vector<std::string> ChildEnvironment(const ProcessOptions &options) {
  std::vector<std::string> result;
  // Compares whole names up to the '=', so an override of PATH drops the inherited PATH entry but
  // leaves PATH_X alone.
  auto replaced = [&](const std::string &entry) {
    std::string name = entry.substr(0, entry.find('='));
    for (const std::string &e : options.environment)
      if (e.substr(0, e.find('=')) == name) return true;
    for (const std::string &u : options.unsetVariables)
      if (u == name) return true;
    return false;
  };
  for (char **e = environ; *e; ++e)
    if (!replaced(*e)) result.push_back(*e);
  // Added after the filter, so a name that is both set and unset still reaches the child.
  for (const std::string &e : options.environment) result.push_back(e);
  return result;
}

std::vector<char *> NullTerminatedPointers(std::vector<std::string> &strings) {
  std::vector<char *> result;
  for (std::string &s : strings) result.push_back(&s[0]);
  result.push_back(nullptr);
  return result;
}

namespace {

// runuser -u USER [-g PRIMARY -G GROUP] --: a supplementary group needs the user's own
// primary group named, or runuser makes the group the primary one.
std::vector<std::string> RunAsArguments(const ProcessOptions &options) {
  std::vector<std::string> args = {"/usr/sbin/runuser", "-u", options.runAsUser};
  const struct passwd *user = getpwnam(options.runAsUser.c_str());
  // An unknown user leaves primary null; the group arguments are then left out and runuser gets
  // the bare user name.
  const struct group *primary = user ? getgrgid(user->pw_gid) : nullptr;
  if (!options.alsoInGroup.empty() && primary)
    args.insert(args.end(), {"-g", primary->gr_name, "-G", options.alsoInGroup});
  args.push_back("--");
  return args;
}

}  // namespace

StartedProcess StartProcess(const std::vector<std::string> &argv, const ProcessOptions &options) {
  std::vector<std::string> args;
  if (!options.runAsUser.empty()) args = RunAsArguments(options);
  args.insert(args.end(), argv.begin(), argv.end());
  std::vector<std::string> env = ChildEnvironment(options);
  // The pointers lead into args and env, so both must be complete by now. Building them before
  // fork also spares the child from allocating, which could hang if another thread held the heap
  // lock.
  std::vector<char *> argp = NullTerminatedPointers(args);
  std::vector<char *> envp = NullTerminatedPointers(env);

  int in[2], out[2], err[2];
  StartedProcess started;
  // Close-on-exec keeps these ends out of children that other threads start meanwhile; a stray
  // copy of a write end would hold back end of file. dup2 clears the flag on the child's 0, 1 and
  // 2.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return started;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    // No PATH search takes place, so the first argument must be a path.
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  // While the parent held out[1] or err[1], its reads would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  started.pid = pid;
  started.input = in[1];
  started.output = out[0];
  started.errors = err[0];
  return started;
}

ProcessResult FinishProcess(const StartedProcess &process, const std::string &input) {
  ProcessResult result;
  if (process.pid < 0) return result;
  // A child may exit without reading its input; the write must then fail with an error, not kill
  // the test. The setting stays in force for the whole process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty()) close(process.input);
  bool inputOpen = !input.empty();

  struct pollfd fds[3] = {
      {process.output, POLLIN, 0}, {process.errors, POLLIN, 0}, {process.input, POLLOUT, 0}};
  std::string *sinks[2] = {&result.standardOutput, &result.standardError};
  int open = 2;
  while (open > 0 || inputOpen) {
    nfds_t count = inputOpen ? 3 : 2;
    if (poll(fds, count, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other stream keeps its slot and its sink.
        fds[i].fd = -1;
        --open;
      }
    }
    if (inputOpen && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(process.input, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A failed write drops the rest of the input and still closes the pipe.
      if (n <= 0 || written == input.size()) {
        close(process.input);
        inputOpen = false;
      }
    }
  }
  int status = 0;
  waitpid(process.pid, &status, 0);
  // A child ended by a signal keeps exitStatus at -1.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

ProcessResult RunProcess(const std::vector<std::string> &argv, const ProcessOptions &options) {
  return FinishProcess(StartProcess(argv, options), options.standardInput);
}

std::vector<int> ProcessesBelow(int pid) {
  std::vector<int> below;
  std::vector<int> parents = {pid};
  // The list grows during the walk, which makes it breadth-first: children come before
  // grandchildren.
  for (size_t at = 0; at < parents.size(); ++at) {
    std::string task = std::to_string(parents[at]);
    std::ifstream children("/proc/" + task + "/task/" + task + "/children");
    for (int child; children >> child;) {
      below.push_back(child);
      parents.push_back(child);
    }
  }
  return below;
}

std::string BuildPath(const std::string &name) {
  const char *dir = getenv("OVAK_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}
