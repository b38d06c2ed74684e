#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char **environ;

std::vector<std::string> ChildEnvironment(const ProcessOptions &options) {
  std::vector<std::string> result;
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
  for (const std::string &e : options.environment) result.push_back(e);
  return result;
}

std::vector<char *> NullTerminatedPointers(std::vector<std::string> &strings) {
  std::vector<char *> result;
  for (std::string &s : strings) result.push_back(&s[0]);
  result.push_back(nullptr);
  return result;
}

ProcessResult RunProcess(const std::vector<std::string> &argv, const ProcessOptions &options) {
  std::vector<std::string> args;
  if (!options.runAsUser.empty()) args = {"/usr/sbin/runuser", "-u", options.runAsUser, "--"};
  args.insert(args.end(), argv.begin(), argv.end());
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char *> argp = NullTerminatedPointers(args);
  std::vector<char *> envp = NullTerminatedPointers(env);

  int in[2], out[2], err[2];
  ProcessResult result;
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  std::thread watcher;
  if (options.whileRunning) watcher = std::thread(options.whileRunning, pid);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  const std::string &input = options.standardInput;
  if (input.empty()) close(in[1]);
  bool inputOpen = !input.empty();

  struct pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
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
        fds[i].fd = -1;
        --open;
      }
    }
    if (inputOpen && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n <= 0 || written == input.size()) {
        close(in[1]);
        inputOpen = false;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (watcher.joinable()) watcher.join();
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string BuildPath(const std::string &name) {
  const char *dir = getenv("OVAK_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}
