// Where a password may go on Linux: asked for on a terminal without echo,
// and never seen in the worker's command line or environment, the report or
// the settings while an encrypted add runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// Two tests look for a password where it must not show. The first runs ovak DePak under a Python
// script that gives it a pseudo-terminal, types the answers and hands back the exit status with
// everything displayed. The second starts an encrypted add, polls /proc while it runs, then
// searches the report and the config folder. Both have 7z test an archive with the same password.
const char k7z[] = "/usr/bin/7z";

// Runs the command after "--" on a new pseudo-terminal, typing each answer
// before it once its prompt has shown; prints the exit status, a line, and
// everything the terminal showed.
const char kOnTerminal[] = R"(
import os, pty, select, sys
split = sys.argv.index('--')
answers, argv = sys.argv[1:split], sys.argv[split + 1:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(argv[0], argv)
shown = b''
def more():
    global shown
    if not select.select([fd], [], [], 30)[0]:
        return False
    try:
        data = os.read(fd, 4096)
    except OSError:
        return False
    shown += data
    return bool(data)
for n, answer in enumerate(answers):
    while shown.count(b'password') <= n and more():
        pass
    os.write(fd, answer.encode() + b'\n')
while more():
    pass
status = os.waitpid(pid, 0)[1]
sys.stdout.write(str(os.waitstatus_to_exitcode(status)) + '\n' + shown.decode(errors='replace'))
)";

class PasswordPrivacyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(dir_.Join("config").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir_.Join("plain").c_str(), 0755));
    MakeTree(dir_.Join("plain"), {{"a.txt", MixedBytes(30000, 1)}, {"b.txt", "short\n"}});
  }

  // ovak DePak ARGS on a terminal of its own, answering the prompts.
  ProcessResult OnTerminal(const std::vector<std::string> &answers,
                           const std::vector<std::string> &args) {
    // With -c, Python sets sys.argv[0] to "-c", so the answers start at index 1, where the script
    // looks for them. For one answer and a test the list is: -c, Typed.Secret, --, ovak, DePak,
    // work.txt, t, confirmed.zip, -p. The split is at the first "--", so no answer may be "--".
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", kOnTerminal};
    argv.insert(argv.end(), answers.begin(), answers.end());
    argv.insert(argv.end(), {"--", BuildPath("ovak"), "DePak", dir_.Join("work.txt")});
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.workingDirectory = dir_.path();
    options.environment = {"XDG_CONFIG_HOME=" + dir_.Join("config"), "TZ=UTC"};
    // The exit status in this result is Python's; ovak's own is the first line of standardOutput.
    return RunProcess(argv, options);
  }

  ScopedTempDir dir_;
};

TEST_F(PasswordPrivacyTest, ABarePasswordSwitchAsksOnTheTerminalWithoutEcho) {
  struct Case {
    std::vector<std::string> answers;
    std::vector<std::string> args;
    int status;
    std::vector<const char *> prompts;
  };
  const Case cases[] = {
      {{"Typed.Secret", "Typed.Secret"},
       {"a", "confirmed.zip", "plain", "-p"},
       kDepakOk,
       {"password: ", "password again: "}},
      {{"Typed.Secret", "Typed.Other"},
       {"a", "differed.zip", "plain", "-p"},
       kDepakPasswordNeeded,
       {"password again: "}},
  };
  // Adding asks twice, to confirm.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[1]);
    ProcessResult run = OnTerminal(c.answers, c.args);
    ASSERT_EQ(0, run.exitStatus) << run.standardError;
    std::string shown = run.standardOutput;
    EXPECT_EQ(std::to_string(c.status), shown.substr(0, shown.find('\n'))) << shown;
    for (const char *prompt : c.prompts) EXPECT_NE(std::string::npos, shown.find(prompt)) << shown;
    // The answers in both cases start with "Typed.", so one search covers the confirmed and the
    // differing passwords.
    EXPECT_EQ(std::string::npos, shown.find("Typed.")) << "the password was echoed:\n" << shown;
  }
  EXPECT_EQ(0, RunTool(dir_, {k7z, "t", "-pTyped.Secret", "confirmed.zip"}).exitStatus);
  EXPECT_NE(0, access(dir_.Join("differed.zip").c_str(), F_OK));
  // Reading asks once, and the answer opens the archive.
  ProcessResult tested = OnTerminal({"Typed.Secret"}, {"t", "confirmed.zip", "-p"});
  EXPECT_EQ(0u, tested.standardOutput.find("0\n")) << tested.standardOutput;
  // A second prompt would put the last occurrence of the word past the first.
  EXPECT_EQ(tested.standardOutput.find("password"), tested.standardOutput.rfind("password"))
      << "asked more than once:\n"
      << tested.standardOutput;
  ProcessResult wrong = OnTerminal({"Typed.Wrong"}, {"t", "confirmed.zip", "-p"});
  EXPECT_EQ(0u, wrong.standardOutput.find(std::to_string(kDepakWrongPassword) + "\n"))
      << wrong.standardOutput;
}

// pid must be a child not yet waited for. WNOHANG returns at once, with si_pid 0 while the child
// still runs. WNOWAIT leaves an ended child unreaped, so FinishProcess can still collect its exit
// status and the pid is not reused during the polling.
bool HasEnded(int pid) {
  siginfo_t info = {};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

std::string ProcFile(int pid, const char *name) {
  std::string text;
  // NUL bytes separate the arguments and variables in these files; std::string::find searches
  // across them. The process may end before it is read, so a failed read is not an error here.
  ReadFile("/proc/" + std::to_string(pid) + "/" + name, &text);
  return text;
}

// Every file under folder, read whole.
std::string AllFilesUnder(const std::string &folder) {
  std::string all;
  for (const auto &item : ReadTree(folder)) all += item.second;
  return all;
}

TEST_F(PasswordPrivacyTest, ThePasswordReachesNoCommandLineEnvironmentReportOrSettings) {
  // 12 << 20 is 12,582,912 bytes. With a tiny input the worker could be gone before the loop below
  // looks even once.
  WriteFile(dir_.Join("big.bin"), MixedBytes(12 << 20, 4));
  const std::string password = "Canary.73519";
  // The line end is not part of the password: 7z opens the archive below without it.
  WriteFile(dir_.Join("password.txt"), password + "\n");
  struct Case {
    const char *archive;
    std::string form;
    bool offOvaksLine;  // -pTEXT is on ovak's own line, by the caller's choice
  };
  const Case cases[] = {
      {"file.zip", "-p@password.txt", true},
      {"text.zip", "-p" + password, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    StartedProcess run =
        StartDePak(dir_, dir_.Join("work.txt"), {"a", "-m9", "-mt2", c.archive, "big.bin", c.form});
    int workerLooks = 0;
    while (!HasEnded(run.pid)) {
      if (c.offOvaksLine) {
        EXPECT_EQ(std::string::npos, ProcFile(run.pid, "cmdline").find(password));
        EXPECT_EQ(std::string::npos, ProcFile(run.pid, "environ").find(password));
      }
      for (int pid : ProcessesBelow(run.pid)) {
        std::string line = ProcFile(pid, "cmdline");
        // Between fork and exec a child still shows its parent's command line, which holds the
        // password in the -pTEXT case, so only a process already running as the worker is checked.
        // One that has just ended shows an empty line and is passed over too.
        if (line.find("depak-worker") == std::string::npos) continue;
        ++workerLooks;
        EXPECT_EQ(std::string::npos, line.find(password)) << "in the worker's command line";
        EXPECT_EQ(std::string::npos, ProcFile(pid, "environ").find(password))
            << "in the worker's environment";
      }
    }
    ProcessResult ended = FinishProcess(run);
    EXPECT_EQ(0, ended.exitStatus) << ended.standardError;
    // Without a single look at the worker, the checks in the loop would have passed without
    // testing anything.
    EXPECT_GT(workerLooks, 0) << "the worker was never seen";
    std::string report;
    ASSERT_TRUE(ReadFile(dir_.Join("work.txt"), &report));
    EXPECT_EQ(std::string::npos, report.find(password)) << report;
    EXPECT_EQ(std::string::npos, AllFilesUnder(dir_.Join("config")).find(password));
    EXPECT_EQ(0, RunTool(dir_, {k7z, "t", "-p" + password, c.archive}).exitStatus);
  }
}

}  // namespace
