// Adds and deletes in a faulty environment: a full disk, a signal half-way,
// other updates of the same archive at once, a private archive, a symbolic
// link in the archive's place, files to add that are not files, another
// user. The old archive is whole after every failure, nothing is left beside
// it, and the new one is never readable by more users than the old one.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/support/folder_entries.h"
#include "tests/support/small_disk.h"

namespace {

// Runs the archiver as a separate process on archives in a store folder, then compares the
// archive's bytes, its listing and the names left in that folder with what they were before. Tests
// that must act during an update start it in the background and watch it through /proc: the
// process tree gives the open descriptors, and a file open in the store under an unfamiliar name
// is taken for the new copy. The fixture gives each test its own temporary folder; the program
// gets paths relative to it, the checks use absolute ones. Changing owners and running as another
// user need root.
const uid_t kNobody = 65534;
const gid_t kNoGroup = 65534;

// An unreadable file becomes an ordinary value, so before and after can be compared even for an
// archive that does not exist: both sides are then "(missing)", which shows that none was created.
std::string Bytes(const std::string &path) {
  std::string bytes;
  return ReadFile(path, &bytes) ? bytes : "(missing)";
}

// The two blanks before the name and the line end after it make the match exact: "f1" is not found
// in the line of "f10" or "f11".
bool Lists(const std::string &listing, const std::string &name) {
  return listing.find("  " + name + "\n") != std::string::npos;
}

// WNOWAIT leaves an ended child uncollected, so FinishProcess can still fetch its status. With
// WNOHANG, waitid also returns 0 while the child runs, leaving si_pid 0; hence the zeroed info and
// the comparison with pid.
bool HasEnded(int pid) {
  siginfo_t info = {};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// readlink writes no terminating NUL, so the string is built from the returned length. A failure
// gives an empty string, which matches no folder prefix.
std::string LinkText(const std::string &path) {
  char target[PATH_MAX];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

// The status of the files that process pid has open in folder under none of
// the names in known: the new copy of an archive being updated.
// pid and every process below it: the archive work runs in a worker process.
std::vector<std::string> ProcessTree(int pid) {
  // The list is its own work queue: children are appended while it is walked, so grandchildren are
  // found too. With 100 the parent of 120 and 120 the parent of 130, the first pass adds 120 and
  // the second 130. The loop goes by index because push_back may move the elements.
  std::vector<std::string> tree = {std::to_string(pid)};
  for (size_t at = 0; at < tree.size(); ++at) {
    for (const std::string &entry : FolderEntries("/proc")) {
      std::string stat;
      // Entries that are not all digits are not processes, and a process may end between the
      // folder listing and this read; both are passed over.
      if (entry.find_first_not_of("0123456789") != std::string::npos ||
          !ReadFile("/proc/" + entry + "/stat", &stat))
        continue;
      // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses.
      size_t close = stat.rfind(')');
      int parent = 0;
      // For "120 (a) b) S 100" the last parenthesis is the one before S; the format then skips the
      // state letter and reads 100 as the parent.
      if (close != std::string::npos && sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1 &&
          std::to_string(parent) == tree[at])
        tree.push_back(entry);
    }
  }
  return tree;
}

// Looks through the descriptors of the whole process tree, so it also finds a copy that has no
// name in the folder. The same file appears once for each descriptor open on it, so the result's
// size is not a number of files.
std::vector<struct stat> OtherFilesOpenIn(int pid, const std::string &folder,
                                          const std::set<std::string> &known) {
  char real[PATH_MAX];
  // The links in /proc show resolved paths, so a folder reached through a symbolic link would
  // match nothing without this.
  if (!realpath(folder.c_str(), real)) return {};
  // The closing slash keeps a sibling such as "store2" from passing as "store".
  const std::string prefix = std::string(real) + "/";
  const std::string deleted = " (deleted)";
  std::vector<struct stat> found;
  for (const std::string &process : ProcessTree(pid)) {
    const std::string fds = "/proc/" + process + "/fd/";
    for (const std::string &fd : FolderEntries(fds)) {
      std::string target = LinkText(fds + fd);
      if (target.compare(0, prefix.size(), prefix) != 0) continue;
      std::string name = target.substr(prefix.size());
      // Linux adds this suffix to the link text of a file whose name was removed. Without
      // stripping it, an old archive still open after being replaced, "small.zip (deleted)", would
      // not be recognised as known and would count as a new copy.
      if (name.size() > deleted.size() &&
          name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.erase(name.size() - deleted.size());
      struct stat info;
      // The descriptor may be closed and used again for another file in between.
      if (!known.count(name) && stat((fds + fd).c_str(), &info) == 0 &&
          LinkText(fds + fd) == target)
        found.push_back(info);
    }
  }
  return found;
}

// Waits until the run has the new copy open; false when it ended first.
bool AwaitNewCopy(const StartedProcess &run, const std::string &folder,
                  const std::set<std::string> &known) {
  // HasEnded does not collect the child, so the caller must call FinishProcess whichever way this
  // ends.
  while (!HasEnded(run.pid)) {
    if (!OtherFilesOpenIn(run.pid, folder, known).empty()) return true;
    usleep(500);
  }
  return false;
}

class ArchiveUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(store_.c_str(), 0755));
    WriteFile(dir_.Join("keep.txt"), "kept\n");
    WriteFile(dir_.Join("gone.txt"), "deleted\n");
    WriteFile(dir_.Join("new.txt"), "new\n");
  }

  // An archive in the store folder holding keep.txt and gone.txt.
  void MakeArchive(const std::string &name) {
    DePakResult made = RunDePak(dir_, {"a", "store/" + name, "keep.txt", "gone.txt"});
    // A fatal assertion in a helper returns only from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(0, made.exitStatus) << made.report;
  }

  std::string Listing(const std::string &archive) { return RunDePak(dir_, {"l", archive}).report; }

  // Must stay declared before store_, whose initialiser calls dir_.Join: members are initialised
  // in the order of their declaration.
  ScopedTempDir dir_;
  const std::string store_ = dir_.Join("store");
};

// The parameter is the archive's suffix, which selects the format to write.
class FullDiskUpdateTest : public ArchiveUpdateTest,
                           public testing::WithParamInterface<const char *> {};

TEST_P(FullDiskUpdateTest, AnUpdateThatDoesNotFitLeavesTheOldArchiveAndNothingElse) {
  // The disk comes before the archive: mounting over a folder hides what it already holds, so an
  // archive made earlier would vanish from view.
  SmallDisk disk(store_);
  ASSERT_TRUE(disk.mounted()) << disk.error();
  const std::string name = std::string("a") + GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeArchive(name));
  // The input lies beside the store, not in it, so it takes none of the small disk's room.
  WriteFile(dir_.Join("large.bin"), MixedBytes(256 * 1024, 5));
  const std::string before = Bytes(store_ + "/" + name);

  struct UpdateCase {
    const char *what;
    std::vector<std::string> args;
    // A delete may need little room for what it keeps, so it is made to fail by using up the disk
    // beforehand.
    bool fillFirst;
  };
  // Four threads: the zip's new entries are compressed in parallel (as by default).
  const UpdateCase cases[] = {
      {"an add larger than the room left", {"a", "-mt4", "store/" + name, "large.bin"}, false},
      {"a new archive larger than the room left",
       {"a", "-mt4", "store/new" + name, "large.bin", "keep.txt"},
       false},
      {"a delete on a full disk", {"d", "store/" + name, "gone.txt"}, true},
  };
  // The cases share one disk and one archive, and the filler is not removed between them. The case
  // that fills the disk therefore comes last; any case put after it would have to expect "filler"
  // too.
  for (const UpdateCase &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fillFirst) {
      ASSERT_TRUE(disk.Fill("filler")) << disk.error();
    }
    DePakResult update = RunDePak(dir_, c.args);
    EXPECT_EQ(kDepakDiskFull, update.exitStatus) << update.report << update.errors;
    EXPECT_EQ(before, Bytes(store_ + "/" + name));
    // The full list of names is compared, so a lock file, a temporary copy or a partly written new
    // archive left behind fails the test.
    std::vector<std::string> expected = {name};
    if (c.fillFirst) expected.push_back("filler");
    EXPECT_EQ(expected, FolderEntries(store_));
  }
}

// gtest does not accept dots in a test name, so the suffixes cannot serve as names unchanged.
INSTANTIATE_TEST_SUITE_P(WriteFormats, FullDiskUpdateTest,
                         testing::Values(".zip", ".7z", ".tar", ".tar.gz", ".tar.bz2", ".tar.xz",
                                         ".tar.zst"),
                         SuffixTestName);

TEST_F(ArchiveUpdateTest, ASignalHalfWayUndoesTheUpdateAndLeavesNothing) {
  // 24 << 20 is 25,165,824 bytes, enough work at level 9 for the copy to be seen open before the
  // update ends.
  WriteFile(dir_.Join("big.bin"), MixedBytes(24 << 20, 9));
  ASSERT_NO_FATAL_FAILURE(MakeArchive("small.zip"));
  // A delete from a zip copies the kept entries as they are, too fast to be
  // caught half-way; one from a tar.xz compresses them again.
  DePakResult made = RunDePak(dir_, {"a", "-m1", "store/big.tar.xz", "big.bin", "keep.txt"});
  ASSERT_EQ(0, made.exitStatus) << made.report;
  // Only a file outside this list counts as the new copy. new.zip is left out on purpose of the
  // list's lock names: seeing it open would count as an update under way.
  const std::set<std::string> known = {"small.zip", "big.tar.xz", "small.zip.lock",
                                       "big.tar.xz.lock", "new.zip.lock"};

  struct SignalCase {
    int signal;
    std::vector<std::string> args;
  };
  // Four threads: a zip's new entries are compressed in parallel (as by default).
  const std::vector<std::string> add = {"a", "-m9", "-mt4", "store/small.zip", "big.bin"};
  const std::vector<std::string> create = {"a", "-m9", "-mt4", "store/new.zip", "big.bin"};
  const std::vector<std::string> remove = {"d", "-m9", "store/big.tar.xz", "keep.txt"};
  const SignalCase cases[] = {
      {SIGINT, add},     {SIGTERM, add},    {SIGHUP, add},     {SIGKILL, add},
      {SIGINT, create},  {SIGTERM, create}, {SIGHUP, create},  {SIGINT, remove},
      {SIGTERM, remove}, {SIGHUP, remove},  {SIGKILL, remove},
  };
  for (const SignalCase &c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " during " + c.args[0]);
    std::string archive;
    // Picks the archive out of the arguments by its folder: in the add it is "store/small.zip",
    // the only one that starts with "store/".
    for (const std::string &arg : c.args)
      if (arg.compare(0, 6, "store/") == 0) archive = dir_.Join(arg);
    const std::string before = Bytes(archive);
    StartedProcess run = StartDePak(dir_, dir_.Join("work.txt"), c.args);
    bool underWay = AwaitNewCopy(run, store_, known);
    // The signal is sent and the child collected before underWay is asserted, so a failing
    // assertion leaves no run behind. If the run has already ended, its uncollected pid cannot yet
    // belong to another process, so the signal hits nothing else.
    kill(run.pid, c.signal);
    ProcessResult ended = FinishProcess(run);
    ASSERT_TRUE(underWay) << "the update ended before the signal: " << ended.exitStatus;
    // SIGKILL cannot be caught, so the killed process gets no chance to tidy up; the folder check
    // below then passes only if the unfinished copy left no name in the store.
    if (c.signal == SIGKILL) {
      EXPECT_EQ(SIGKILL, ended.signal);
      // A killed process cannot remove its lock file; the lock itself went with the process.
      unlink((archive + ".lock").c_str());
    } else {
      EXPECT_EQ(kDepakInterrupted, ended.exitStatus) << Bytes(dir_.Join("work.txt"));
    }
    EXPECT_EQ(before, Bytes(archive));
    EXPECT_EQ((std::vector<std::string>{"big.tar.xz", "small.zip"}), FolderEntries(store_));
  }
}

TEST_F(ArchiveUpdateTest, ConcurrentAddsAllKeepTheirEntries) {
  ASSERT_NO_FATAL_FAILURE(MakeArchive("shared.zip"));
  const int kAdds = 12;
  std::vector<StartedProcess> runs;
  for (int i = 0; i < kAdds; ++i) {
    WriteFile(dir_.Join("f" + std::to_string(i)), "file " + std::to_string(i) + "\n");
    // All adds are started before the first is collected, so that they overlap. Each has its own
    // report file, which keeps their output apart.
    runs.push_back(StartDePak(dir_, dir_.Join("work" + std::to_string(i) + ".txt"),
                              {"a", "store/shared.zip", "f" + std::to_string(i)}));
  }
  std::vector<std::string> added;
  for (int i = 0; i < kAdds; ++i) {
    int status = FinishProcess(runs[i]).exitStatus;
    // Busy is an allowed outcome, since an add may give up waiting for the lock. What must hold is
    // that each add reporting success has its entry in the final archive.
    EXPECT_TRUE(status == 0 || status == kDepakArchiveBusy)
        << "add " << i << ": " << status << " "
        << Bytes(dir_.Join("work" + std::to_string(i) + ".txt"));
    if (status == 0) added.push_back("f" + std::to_string(i));
  }
  // If every add were busy, the loop over added would check nothing.
  ASSERT_FALSE(added.empty());
  const std::string listing = Listing("store/shared.zip");
  for (const std::string &name : added) EXPECT_TRUE(Lists(listing, name)) << name << listing;
  EXPECT_TRUE(Lists(listing, "keep.txt")) << listing;
  EXPECT_EQ(std::vector<std::string>{"shared.zip"}, FolderEntries(store_));
}

TEST_F(ArchiveUpdateTest, AnUpdateWaitsForTheLockAndThenGivesUpAsBusy) {
  ASSERT_NO_FATAL_FAILURE(MakeArchive("held.zip"));
  const std::string before = Bytes(store_ + "/held.zip");
  // Takes the lock the way another update would, on the file beside the archive. O_CLOEXEC
  // matters: an flock lock belongs to the open file, so a started program that inherited the
  // descriptor would share it.
  int lock = open((store_ + "/held.zip.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(0, flock(lock, LOCK_EX));
  DePakResult busy = RunDePak(dir_, {"a", "store/held.zip", "new.txt"});
  EXPECT_EQ(kDepakArchiveBusy, busy.exitStatus) << busy.report;
  EXPECT_TRUE(HasLine(busy.report,
                      "archive is busy: store/held.zip (another update held its lock for 10 s)"))
      << busy.report;
  EXPECT_EQ(before, Bytes(store_ + "/held.zip"));
  // Closing the only descriptor frees the lock but leaves the lock file. The next add must
  // therefore cope with an existing, unlocked file, and the last check expects it to be gone
  // afterwards.
  close(lock);

  DePakResult added = RunDePak(dir_, {"a", "store/held.zip", "new.txt"});
  EXPECT_EQ(0, added.exitStatus) << added.report;
  EXPECT_TRUE(Lists(Listing("store/held.zip"), "new.txt"));
  EXPECT_EQ(std::vector<std::string>{"held.zip"}, FolderEntries(store_));
}

TEST_F(ArchiveUpdateTest, ALockFileThatIsNoFileIsNeitherFollowedNorWaitedOn) {
  ASSERT_NO_FATAL_FAILURE(MakeArchive("x.zip"));
  const std::string before = Bytes(store_ + "/x.zip");
  const std::string lock = store_ + "/x.zip.lock";
  struct LockCase {
    const char *what;
    // A function, not a ready object, because both obstacles use the same path: each can be made
    // only after the one before it was unlinked.
    std::function<int()> make;
  };
  const LockCase cases[] = {
      {"a link to a file to be made", [&] { return symlink("../victim", lock.c_str()); }},
      {"a FIFO", [&] { return mkfifo(lock.c_str(), 0644); }},
  };
  for (const LockCase &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, c.make());
    // Opening a FIFO for reading normally waits for a writer, so a program that opened the lock
    // path without care would hang here.
    DePakResult added = RunDePak(dir_, {"a", "store/x.zip", "new.txt"});
    EXPECT_EQ(kDepakCannotWrite, added.exitStatus) << added.report;
    EXPECT_TRUE(HasLine(added.report, "cannot lock archive: store/x.zip.lock (not a regular file)"))
        << added.report;
    EXPECT_EQ(before, Bytes(store_ + "/x.zip"));
    // The link's target is relative to the store, so it names "victim" in the temporary folder;
    // opening the link with O_CREAT would have made that file.
    EXPECT_FALSE(FileExists(dir_.Join("victim")));
    // Succeeds only if the obstacle is still there, so it also checks that the program did not
    // remove what was not its own lock.
    ASSERT_EQ(0, unlink(lock.c_str()));
  }
}

TEST_F(ArchiveUpdateTest, APrivateArchivesCopyIsNeverReadableByOthers) {
  WriteFile(dir_.Join("big.bin"), MixedBytes(16 << 20, 4));
  ASSERT_NO_FATAL_FAILURE(MakeArchive("private.zip"));
  ASSERT_EQ(0, chmod((store_ + "/private.zip").c_str(), 0600));
  StartedProcess run =
      StartDePak(dir_, dir_.Join("work.txt"), {"a", "-m9", "store/private.zip", "big.bin"});
  int looks = 0;
  std::set<mode_t> modesSeen;
  // Each round looks in two ways: through descriptors, for a copy that has no name, and through
  // the folder, for a copy that has a name but may not be open at that moment.
  while (!HasEnded(run.pid)) {
    std::vector<struct stat> copies =
        OtherFilesOpenIn(run.pid, store_, {"private.zip", "private.zip.lock"});
    for (const std::string &name : FolderEntries(store_)) {
      struct stat info;
      if (name != "private.zip" && name != "private.zip.lock" &&
          lstat((store_ + "/" + name).c_str(), &info) == 0)
        copies.push_back(info);
    }
    for (const struct stat &copy : copies) {
      ++looks;
      // The mask drops the file type: 0100600 is recorded as 0600.
      modesSeen.insert(copy.st_mode & 07777);
    }
  }
  ProcessResult ended = FinishProcess(run);
  EXPECT_EQ(0, ended.exitStatus) << Bytes(dir_.Join("work.txt"));
  // Without a single look, modesSeen would be empty and the loop below would pass without testing
  // anything.
  EXPECT_GT(looks, 0) << "the copy was never seen";
  // Any bit for group or others fails: 0644 & 077 is 044, while 0600 & 077 is 0.
  for (mode_t mode : modesSeen) EXPECT_EQ(0u, mode & 077) << std::oct << mode;
  struct stat info;
  ASSERT_EQ(0, stat((store_ + "/private.zip").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);
  EXPECT_TRUE(Lists(Listing("store/private.zip"), "big.bin"));
}

TEST_F(ArchiveUpdateTest, AnArchiveNamedThroughLinksIsUpdatedWhereTheyLead) {
  ASSERT_NO_FATAL_FAILURE(MakeArchive("real.zip"));
  // Link targets are resolved from the link's own folder, so chain.zip leads to link.zip and that
  // to store/real.zip.
  ASSERT_EQ(0, symlink("store/real.zip", dir_.Join("link.zip").c_str()));
  ASSERT_EQ(0, symlink("link.zip", dir_.Join("chain.zip").c_str()));

  DePakResult added = RunDePak(dir_, {"a", "chain.zip", "new.txt"});
  EXPECT_EQ(0, added.exitStatus) << added.report;
  DePakResult deleted = RunDePak(dir_, {"d", "link.zip", "gone.txt"});
  EXPECT_EQ(0, deleted.exitStatus) << deleted.report;

  // The zeroed buffer and the size less one keep a NUL after the target, which EXPECT_STREQ needs.
  // Had an update put a regular file in the link's place, readlink would return -1.
  char target[PATH_MAX] = {};
  ASSERT_GT(readlink(dir_.Join("link.zip").c_str(), target, sizeof target - 1), 0)
      << "the link was replaced";
  EXPECT_STREQ("store/real.zip", target);
  ASSERT_GT(readlink(dir_.Join("chain.zip").c_str(), target, sizeof target - 1), 0);
  const std::string listing = Listing("store/real.zip");
  EXPECT_TRUE(Lists(listing, "new.txt")) << listing;
  EXPECT_TRUE(Lists(listing, "keep.txt")) << listing;
  EXPECT_FALSE(Lists(listing, "gone.txt")) << listing;
  EXPECT_EQ(std::vector<std::string>{"real.zip"}, FolderEntries(store_));
}

// A file with a write lease stands for a file that cannot be opened at once:
// opening it to read would wait for the lease holder.
class LeasedFile {
 public:
  explicit LeasedFile(const std::string &path) {
    // The kernel sends SIGIO to the lease holder when another process opens the file, and its
    // default action would end the test process.
    previous_ = signal(SIGIO, SIG_IGN);
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A write lease is granted only while nobody else has the file open, and not on every file
    // system, so tests check leased() first.
    leased_ = fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
  }
  ~LeasedFile() {
    // Closing the descriptor gives up the lease. The old SIGIO handling returns only afterwards,
    // when no more lease signals can be caused.
    if (fd_ >= 0) close(fd_);
    signal(SIGIO, previous_);
  }
  bool leased() const { return leased_; }

 private:
  int fd_ = -1;
  bool leased_ = false;
  sighandler_t previous_;
};

// bind creates the socket file and close leaves it in place. The path must fit sun_path, 108 bytes
// on Linux with its NUL, as a longer one is cut. If socket fails, bind gets -1 and the result is
// false.
bool MakeSocket(const std::string &path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  bool bound = bind(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

TEST_F(ArchiveUpdateTest, FilesToAddThatAreNotFilesAreSkippedWithoutWaiting) {
  ASSERT_EQ(0, mkfifo(dir_.Join("fifo").c_str(), 0644));
  ASSERT_TRUE(MakeSocket(dir_.Join("socket")));
  WriteFile(dir_.Join("leased.txt"), "leased\n");

  struct SpecialCase {
    std::string name;
    int result;
    std::string line;
  };
  const SpecialCase cases[] = {
      {"fifo", 0, "skipped special file: fifo"},
      {"socket", 0, "skipped special file: socket"},
      {"/dev/zero", 0, "skipped special file: /dev/zero"},
      {"leased.txt", kDepakCannotReadInput,
       "cannot read file: leased.txt (Resource temporarily unavailable)"},
  };
  for (const SpecialCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh archive, since a successful one before it has already added
    // new.txt.
    unlink((store_ + "/s.zip").c_str());
    ASSERT_NO_FATAL_FAILURE(MakeArchive("s.zip"));
    const std::string before = Bytes(store_ + "/s.zip");
    // Held until the end of the round, so it covers the add. An open with O_NONBLOCK then fails
    // with EAGAIN, the "Resource temporarily unavailable" in the last case, where a plain open
    // would wait.
    LeasedFile lease(dir_.Join("leased.txt"));
    ASSERT_TRUE(lease.leased()) << "cannot lease a file: " << strerror(errno);
    DePakResult added = RunDePak(dir_, {"a", "store/s.zip", "new.txt", c.name});
    EXPECT_EQ(c.result, added.exitStatus) << added.report;
    EXPECT_TRUE(HasLine(added.report, c.line)) << added.report;
    const std::string listing = Listing("store/s.zip");
    if (c.result == 0) {
      EXPECT_TRUE(Lists(listing, "new.txt")) << listing;
      // Searches for the last part of the name: "/dev/zero" gives "zero". For "fifo", rfind
      // returns npos, and npos + 1 wraps to 0, which keeps the whole name.
      EXPECT_EQ(std::string::npos, listing.find(c.name.substr(c.name.rfind('/') + 1))) << listing;
    } else {
      // An unreadable file undoes the whole add: new.txt, though readable, is not added either.
      EXPECT_EQ(before, Bytes(store_ + "/s.zip"));
    }
  }
}

// Owner, group and mode of an archive before and after an add by someone else.
struct OwnershipCase {
  const char *what;
  uid_t uid;
  gid_t gid;
  mode_t mode;
  const char *addedBy;  // runAsUser: empty for root
  const char *alsoInGroup;
  uid_t uidAfter;
  gid_t gidAfter;
  mode_t modeAfter;
};

TEST_F(ArchiveUpdateTest, AnAddBySomeoneElseKeepsWhatOwnershipItMayAndNeverWidensAccess) {
  const struct group *staff = getgrnam("staff");
  ASSERT_NE(nullptr, staff) << "no group staff to share the archive through";
  const gid_t shared = staff->gr_gid;
  // The other user must be able to pass through this folder and create files in the store. chmod
  // is used because the mode given to mkdir is reduced by the umask.
  ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
  ASSERT_EQ(0, chmod(store_.c_str(), 0777));
  mkdir(dir_.Join("config").c_str(), 0777);
  ASSERT_EQ(0, chmod(dir_.Join("config").c_str(), 0777));
  // Only root may give a file away, so an add by nobody ends with nobody as owner. A member of
  // staff can still hand the copy to that group, which keeps 0660. Without membership the group
  // becomes nobody's own, and its bits are dropped: 0666 without 0060 is 0606. Root can restore
  // owner, group and mode in full.
  const OwnershipCase cases[] = {
      {"a group member adds to the group's archive", 0, shared, 0660, "nobody", "staff", kNobody,
       shared, 0660},
      {"anyone adds to an archive open to all", 0, 0, 0666, "nobody", "", kNobody, kNoGroup, 0606},
      {"root adds to a user's archive", kNobody, shared, 0640, "", "", kNobody, shared, 0640},
  };
  for (const OwnershipCase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = store_ + "/shared.zip";
    unlink(archive.c_str());
    unlink(dir_.Join("work.txt").c_str());
    ASSERT_NO_FATAL_FAILURE(MakeArchive("shared.zip"));
    // MakeArchive runs as the test's own user, so the case's owner and mode are set afterwards,
    // just before the add.
    ASSERT_EQ(0, chown(archive.c_str(), c.uid, c.gid));
    ASSERT_EQ(0, chmod(archive.c_str(), c.mode));
    unlink(dir_.Join("work.txt").c_str());
    ProcessOptions as;
    as.runAsUser = c.addedBy;
    as.alsoInGroup = c.alsoInGroup;
    DePakResult added = RunDePak(dir_, {"a", "store/shared.zip", "new.txt"}, as);
    EXPECT_EQ(0, added.exitStatus) << added.report << added.errors;
    struct stat info;
    ASSERT_EQ(0, stat(archive.c_str(), &info));
    EXPECT_EQ(c.uidAfter, info.st_uid);
    EXPECT_EQ(c.gidAfter, info.st_gid);
    EXPECT_EQ(c.modeAfter, info.st_mode & 07777) << std::oct << (info.st_mode & 07777);
    EXPECT_TRUE(Lists(Listing("store/shared.zip"), "new.txt"));
  }
}

}  // namespace
