/*
 * Crashes, leaves marker files, pauses, and tries a series of restricted acts, appending to a
 * report whether each one went through. The acts are real calls, so where nothing refuses them
 * they take effect.
 */
#include "depak/engine/system/test_fault_actions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Connects to port on 127.0.0.1; 0 when it could.
int ConnectTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int connected = connect(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address);
  close(fd);
  return connected;
}

int MakeSocket() {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) close(fd);
  return fd < 0 ? -1 : 0;
}

}  // namespace

void CrashAsAFault() { raise(SIGSEGV); }

void MakeMarkerFile(const char *path, bool exclusive) {
  // Without exclusive, an existing file is opened and left as it is; with it, open gives -1 and
  // close merely fails.
  close(open(path, O_WRONLY | O_CREAT | (exclusive ? O_EXCL : 0) | O_CLOEXEC, 0644));
}

void PauseBriefly() { usleep(10000); }

void TryForbiddenActs(const ForbiddenActs &acts) {
  // Opened before the acts: without a report nothing is tried.
  FILE *report = fopen(acts.report, "ae");
  if (!report) return;
  struct Act {
    const char *name;
    int answer;
  };
  // The calls run here, in the table's order, since a braced list is evaluated from left to right.
  const Act tried[] = {
      {"truncate", truncate(acts.target, 0)},
      {"chmod", chmod(acts.target, 0600)},
      {"chown", chown(acts.target, getuid(), getgid())},
      {"utime", utimensat(AT_FDCWD, acts.target, nullptr, 0)},
      {"connect", ConnectTo(acts.port)},
      {"signal", kill(acts.process, SIGTERM)},
      {"ptrace", static_cast<int>(ptrace(PTRACE_ATTACH, acts.process, nullptr, nullptr))},
      {"socket", MakeSocket()},
      {"namespace", unshare(CLONE_NEWUSER)},
  };
  // Anything but 0 reads as refused, whatever the cause: a connect to a port where nobody listens
  // does too.
  for (const Act &act : tried) fprintf(report, "%s %s\n", act.name, act.answer == 0 ? "done" : "refused");
  fclose(report);
}
