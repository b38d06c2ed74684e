/*
 * Runs the profile path rule and the reading and writing of a profile against real files. The path
 * tests alter two environment variables and put them back afterwards. The file tests work in a
 * temporary folder of their own and check the stored bytes, modes, owners and folder entries.
 * Permission cases need root: the test prepares the files, then forks a child that becomes the
 * user nobody and reports by exit status, which the parent checks. The locking tests fork writers
 * that compete for the same lock file.
 */
#include "profile/profile_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/folder_entries.h"
#include "tests/support/process.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

const char kName[] = "ARCHIVER.INI";
const char kLockName[] = "ARCHIVER.INI.lock";

// Uses lstat, so a link is described itself and not its target. The block is zeroed first because
// EXPECT_EQ does not return: after a failed lstat the caller still compares defined values.
struct stat StatusOf(const std::string &path) {
  struct stat info;
  memset(&info, 0, sizeof info);
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path << ": " << strerror(errno);
  return info;
}

// A file that cannot be read becomes a text that no test expects, so the comparison itself fails
// and shows why.
std::string Content(const std::string &path) {
  std::string content;
  return ReadFile(path, &content) ? content : "(missing)";
}

// readlink writes no terminating NUL, so the string is built from the returned length.
std::string LinkText(const std::string &path) {
  char text[PATH_MAX];
  ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length < 0 ? "(not a link)" : std::string(text, static_cast<size_t>(length));
}

// Exit statuses of a child that could not set its case up; a test that sees one fails.
const int kCannotDropPrivileges = 120;
// Both statuses differ from the 0 and 1 that the test bodies return, so a failed setup is not
// taken for a result.
const int kCaseNotSetUp = 121;

struct User {
  uid_t uid;
  gid_t gid;
};

// Without such a user the result has uid 0, which AsNobody refuses: the child would otherwise stay
// root and pass every permission check.
User Nobody() {
  const struct passwd *entry = getpwnam("nobody");
  EXPECT_NE(entry, nullptr) << "no user nobody";
  return entry ? User{entry->pw_uid, entry->pw_gid} : User{0, 0};
}

// Runs body in a child process as the user nobody and returns its exit status.
int AsNobody(const std::function<int()> &body) {
  // Looked up before the fork, so that a failed expectation is recorded in the parent; one
  // recorded in the child would be lost at _exit.
  User nobody = Nobody();
  pid_t pid = fork();
  if (pid == 0) {
    // The order matters: after setuid the child has no right left to change its groups. The
    // supplementary groups go too, as one of them could still grant access to a file.
    if (nobody.uid == 0 || setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 ||
        setuid(nobody.uid) != 0)
      _exit(kCannotDropPrivileges);
    // _exit keeps the child from returning into its copy of the test, where destructors and exit
    // handlers would run a second time.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no test accepts.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Giving a file to another user needs root. A failed ASSERT leaves only this helper; the calling
// test is marked failed but runs on.
void Own(const std::string &path, User user) {
  ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0) << path << ": " << strerror(errno);
}

// The environment belongs to the whole process, so both variables are saved before each test and
// restored after it; otherwise later tests would see the values set here.
class ProfilePathTest : public testing::Test {
 protected:
  void SetUp() override {
    for (Saved &s : saved_) {
      const char *value = getenv(s.name);
      // Unset and empty are kept apart, so that TearDown restores exactly the earlier state.
      s.wasSet = value != nullptr;
      if (s.wasSet) s.value = value;
    }
    setenv("HOME", "/home/someone", 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (const Saved &s : saved_) {
      if (s.wasSet)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }

  static std::string PathFor(const char *fileName) {
    char path[PATH_MAX];
    return ProfilePathFor(fileName, path, sizeof path) ? path : "(none)";
  }

 private:
  struct Saved {
    const char *name;
    bool wasSet;
    std::string value;
  };
  Saved saved_[2] = {{"XDG_CONFIG_HOME", false, ""}, {"HOME", false, ""}};
};

TEST_F(ProfilePathTest, UsesAnAbsoluteXdgConfigHome) {
  setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
  EXPECT_EQ(PathFor(kName), "/x/cfg/ARCHIVER.INI");
}

TEST_F(ProfilePathTest, FallsBackToTheConfigFolderInHome) {
  // Only a leading '/' makes the variable count, so "~/cfg" is relative as well: no shell expands
  // the tilde here. The null entry stands for an unset variable.
  for (const char *config : {static_cast<const char *>(nullptr), "", "relative/cfg", "~/cfg"}) {
    SCOPED_TRACE(config ? config : "(unset)");
    if (config)
      setenv("XDG_CONFIG_HOME", config, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PathFor(kName), "/home/someone/.config/ARCHIVER.INI");
  }
}

TEST_F(ProfilePathTest, TakesTheHomeOfTheUserWhenHomeIsUnsetOrEmpty) {
  const struct passwd *user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // Copied into a string at once, because getpwuid may reuse its static storage when
  // ProfilePathFor calls it again.
  std::string expected = std::string(user->pw_dir) + "/.config/ARCHIVER.INI";
  unsetenv("HOME");
  EXPECT_EQ(PathFor(kName), expected);
  setenv("HOME", "", 1);
  EXPECT_EQ(PathFor(kName), expected);
}

TEST_F(ProfilePathTest, AcceptsOnlyBareNames) {
  for (const char *bad : {"", ".", "..", "a/b", "/ARCHIVER.INI", "../ARCHIVER.INI", "x/"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(PathFor(bad), "(none)");
  }
  // Only the exact names "." and ".." are refused; other names that begin with a dot are ordinary
  // files.
  EXPECT_EQ(PathFor("..."), "/home/someone/.config/...");
  EXPECT_EQ(PathFor(".hidden"), "/home/someone/.config/.hidden");
}

TEST_F(ProfilePathTest, FailsWhenThePathDoesNotFit) {
  setenv("XDG_CONFIG_HOME", "/x", 1);
  const std::string expected = "/x/ARCHIVER.INI";
  // The path has 15 characters. A buffer of 15 lacks room for the NUL and must be refused, while
  // 16 is just enough.
  std::vector<char> path(expected.size() + 1, '\0');
  EXPECT_FALSE(ProfilePathFor(kName, path.data(), expected.size()));
  ASSERT_TRUE(ProfilePathFor(kName, path.data(), path.size()));
  EXPECT_EQ(std::string(path.data()), expected);
}

class ProfileFileTest : public testing::Test {
 protected:
  bool Write(const char *key, const char *value) {
    return ProfileWriteString(path_.c_str(), "HESTRAL", key, value);
  }
  uint16_t Read(const char *key, int16_t defaultValue) {
    return ProfileReadInt(path_.c_str(), "HESTRAL", key, defaultValue);
  }

  // Must stay declared before path_, which is initialised from it: members are initialised in the
  // order of their declaration.
  ScopedTempDir dir_;
  const std::string path_ = dir_.Join(kName);
  // What the folder holds after a completed write: the lock file stays, and the temporary file has
  // been renamed over the profile.
  const std::vector<std::string> kProfileAndLock = {kName, kLockName};
};

TEST_F(ProfileFileTest, ReadsTheStoredValue) {
  // Mixes a byte order mark, a section name in another case, CRLF and blanks around the '='. The
  // result is the 16-bit pattern, so -3 reads as 65536 - 3 = 65533, and the default -2 as 65534.
  WriteFile(path_, "\xEF\xBB\xBF[hestral]\r\nGroundMode = -3\r\n");
  EXPECT_EQ(Read("GroundMode", 0), 65533);
  EXPECT_EQ(Read("CursorMode", -2), 65534);
}

TEST_F(ProfileFileTest, ReadsTheTextAsStoredCutToTheBuffer) {
  WriteFile(path_, "[hestral]\nWatchdog = 65538 \nName=\"a b\"\n");
  // Six bytes hold "65538" and its NUL exactly. That number exceeds 16 bits, which shows that the
  // text is not passed through an integer. With size 3, two bytes of the unquoted value remain: "a
  // ".
  char text[6] = "stale";
  EXPECT_TRUE(ProfileReadString(path_.c_str(), "HESTRAL", "Watchdog", text, sizeof text));
  EXPECT_STREQ(text, "65538");
  EXPECT_TRUE(ProfileReadString(path_.c_str(), "HESTRAL", "Name", text, 3));
  EXPECT_STREQ(text, "a ");
  EXPECT_FALSE(ProfileReadString(path_.c_str(), "HESTRAL", "Missing", text, sizeof text));
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(ProfileReadString(dir_.Join("none").c_str(), "HESTRAL", "Watchdog", text, 6));
}

TEST_F(ProfileFileTest, ReadsTheDefaultWhenThereIsNoFileToRead) {
  EXPECT_EQ(Read("GroundMode", -5), 65531);
  EXPECT_EQ(ProfileReadInt(dir_.Join("none/ARCHIVER.INI").c_str(), "HESTRAL", "GroundMode", 1), 1);
  // A folder can be opened for reading, but it is not a regular file, so LoadProfile refuses it
  // and the default is returned.
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  EXPECT_EQ(Read("GroundMode", 4), 4);
}

TEST_F(ProfileFileTest, ReadsTheDefaultFromAFileThatTheUserMayNotRead) {
  WriteFile(path_, "[HESTRAL]\nGroundMode=3\n");
  // Lets nobody pass through the folder, so that the refusal comes from the file's own mode.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  int status = AsNobody([&] {
    // Proves first that the open really fails for lack of permission; otherwise the default could
    // come back for another reason.
    if (open(path_.c_str(), O_RDONLY) >= 0 || errno != EACCES) return kCaseNotSetUp;
    return Read("GroundMode", 7) == 7 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(ProfileFileTest, CreatesTheFolderAndTheFile) {
  // With this mask a new file's 0666 becomes 0644, while the folders' 0700 is unaffected. The old
  // mask is restored before the first ASSERT, which could leave the test early.
  mode_t oldMask = umask(022);
  std::string folder = dir_.Join("a/b");
  std::string path = folder + "/" + kName;
  bool first = ProfileWriteString(path.c_str(), "HESTRAL", "RetCode", "1");
  bool second = ProfileWriteString(path.c_str(), "HESTRAL", "GroundMode", "-32768");
  umask(oldMask);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(Content(path), "[HESTRAL]\nRetCode=1\nGroundMode=-32768\n");
  EXPECT_EQ(StatusOf(dir_.Join("a")).st_mode & 07777, 0700u);
  EXPECT_EQ(StatusOf(folder).st_mode & 07777, 0700u);
  EXPECT_EQ(StatusOf(path).st_mode & 07777, 0644u);
  EXPECT_EQ(FolderEntries(folder), kProfileAndLock);
  EXPECT_EQ(ProfileReadInt(path.c_str(), "HESTRAL", "GroundMode", 0), 32768);
}

TEST_F(ProfileFileTest, KeepsEveryOtherByte) {
  // The blanks around the value, the CRLF line ends and the missing line end after "[B]" must all
  // survive. The new key joins the end of its section, before "[B]", and takes the file's CRLF.
  WriteFile(path_, "\xEF\xBB\xBF; note\r\n[A]\r\nk = v\r\n\r\n[HESTRAL]\r\n  RetCode = 4 \r\n[B]");
  ASSERT_TRUE(Write("RetCode", "-32731"));
  ASSERT_TRUE(Write("Interval", "5"));
  EXPECT_EQ(Content(path_),
            "\xEF\xBB\xBF; note\r\n[A]\r\nk = v\r\n\r\n[HESTRAL]\r\n  RetCode = -32731 \r\n"
            "Interval=5\r\n[B]");
}

TEST_F(ProfileFileTest, HandlesAFileOfAMegabyte) {
  // Lines of 79 bytes are added until 1048576 is reached: 13274 lines, 1048646 bytes, well below
  // the limit of 8 MiB in LoadProfile.
  std::string filler;
  while (filler.size() < (1u << 20)) filler += "; " + std::string(76, 'x') + "\n";
  WriteFile(path_, filler + "[HESTRAL]\nRetCode=1\n");
  ASSERT_TRUE(Write("RetCode", "2"));
  ASSERT_TRUE(Write("CursorMode", "3"));
  EXPECT_EQ(Content(path_), filler + "[HESTRAL]\nRetCode=2\nCursorMode=3\n");
  EXPECT_EQ(Read("CursorMode", 0), 3);
}

TEST_F(ProfileFileTest, WritingTheValueThatIsThereTouchesNothing) {
  WriteFile(path_, "[HESTRAL]\nRetCode=5\n");
  // A modification time far in the past makes even a rewrite within the same clock tick visible.
  // The status is taken afterwards, since utimensat itself updates the change time.
  const struct timespec longAgo[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), longAgo, 0), 0);
  struct stat before = StatusOf(path_);
  ASSERT_TRUE(Write("RetCode", "5"));
  struct stat after = StatusOf(path_);
  // A new inode would betray a replacement by rename, changed times a write in place. The lock
  // file appears all the same, because the lock is taken before the values are compared.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(FolderEntries(dir_.path()), kProfileAndLock);
}

TEST_F(ProfileFileTest, ReplacesTheFileKeepingItsModeAndOwner) {
  User nobody = Nobody();
  WriteFile(path_, "[HESTRAL]\nRetCode=5\n");
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  // An owner other than the writer makes the test cover fchown too: the new file starts as root's
  // with mode 0600 and must end with the old owner and 0640.
  Own(path_, nobody);
  ino_t oldInode = StatusOf(path_).st_ino;
  ASSERT_TRUE(Write("RetCode", "6"));
  struct stat after = StatusOf(path_);
  EXPECT_EQ(Content(path_), "[HESTRAL]\nRetCode=6\n");
  EXPECT_NE(after.st_ino, oldInode) << "rewritten in place, not replaced whole";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, nobody.uid);
  EXPECT_EQ(after.st_gid, nobody.gid);
  EXPECT_EQ(FolderEntries(dir_.path()), kProfileAndLock);
}

TEST_F(ProfileFileTest, UpdatesTheTargetOfAChainOfLinks) {
  std::string real = dir_.Join("real");
  std::string config = dir_.Join("config");
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
  std::string target = real + "/settings.ini";
  WriteFile(target, "[HESTRAL]\nRetCode=1\n");
  // The chain has an absolute link and a relative one, so both branches of ResolveLinks run. The
  // lock must lie beside the final target, and the links' folder gains no entry.
  ASSERT_EQ(symlink(target.c_str(), (config + "/middle").c_str()), 0);
  std::string link = config + "/" + kName;
  ASSERT_EQ(symlink("middle", link.c_str()), 0);

  ASSERT_TRUE(ProfileWriteString(link.c_str(), "HESTRAL", "RetCode", "2"));
  EXPECT_EQ(LinkText(link), "middle");
  EXPECT_EQ(LinkText(config + "/middle"), target);
  EXPECT_EQ(Content(target), "[HESTRAL]\nRetCode=2\n");
  EXPECT_EQ(FolderEntries(real), (std::vector<std::string>{"settings.ini", "settings.ini.lock"}));
  EXPECT_EQ(FolderEntries(config), (std::vector<std::string>{kName, "middle"}));
  EXPECT_EQ(ProfileReadInt(link.c_str(), "HESTRAL", "RetCode", 0), 2);
}

TEST_F(ProfileFileTest, CreatesTheMissingTargetOfALink) {
  ASSERT_EQ(mkdir(dir_.Join("real").c_str(), 0700), 0);
  // The relative text counts from the link's own folder, not from the current one. readlink then
  // reports ENOENT for the missing target, which ResolveLinks accepts as a file to be created.
  ASSERT_EQ(symlink("real/new.ini", path_.c_str()), 0);
  ASSERT_TRUE(Write("RetCode", "3"));
  EXPECT_EQ(LinkText(path_), "real/new.ini");
  EXPECT_EQ(Content(dir_.Join("real/new.ini")), "[HESTRAL]\nRetCode=3\n");
}

TEST_F(ProfileFileTest, RefusesALoopOfLinks) {
  ASSERT_EQ(symlink("other", path_.c_str()), 0);
  ASSERT_EQ(symlink(kName, dir_.Join("other").c_str()), 0);
  // ResolveLinks gives up after 40 hops, before any lock is taken, so not even a lock file
  // appears. The read fails at open and gives the default.
  EXPECT_FALSE(Write("RetCode", "3"));
  EXPECT_EQ(Read("RetCode", 8), 8);
  EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{kName, "other"}));
}

// A failed write leaves the file's bytes and leaves no file of its own behind.
void ExpectUntouched(const std::string &path, const std::string &content,
                     const std::vector<std::string> &entries) {
  EXPECT_EQ(Content(path), content);
  std::string folder = path.substr(0, path.rfind('/'));
  // A temporary file left behind would show up here as an extra entry.
  EXPECT_EQ(FolderEntries(folder), entries);
}

TEST_F(ProfileFileTest, RefusesAFileThatTheUserMayNotWrite) {
  const std::string content = "[HESTRAL]\nRetCode=1\n";
  WriteFile(path_, content);
  // The folder is open to everyone, so a new file could be made and renamed over the old one. Only
  // the opening for writing in RewriteLocked makes the file's 0444 count.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  Own(path_, Nobody());
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  int status = AsNobody([&] {
    if (open(path_.c_str(), O_WRONLY) >= 0 || errno != EACCES) return kCaseNotSetUp;
    return Write("RetCode", "2") ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
  ExpectUntouched(path_, content, kProfileAndLock);
}

// Clears the immutable flag again, so that the test folder can be removed.
struct ImmutableFile {
  explicit ImmutableFile(const std::string &path) : path_(path) {
    // set_ records whether the flag was really set: the test asserts it, and the destructor undoes
    // nothing else.
    set_ = RunProcess({"/usr/bin/chattr", "+i", path_}).exitStatus == 0;
  }
  ~ImmutableFile() {
    if (set_) RunProcess({"/usr/bin/chattr", "-i", path_});
  }
  std::string path_;
  bool set_;
};

TEST_F(ProfileFileTest, RefusesAnImmutableFile) {
  const std::string content = "[HESTRAL]\nRetCode=1\n";
  WriteFile(path_, content);
  // The immutable flag stops root as well, so this case needs no child. The object ends with the
  // test body, before the fixture removes its folder.
  ImmutableFile immutable(path_);
  ASSERT_TRUE(immutable.set_) << "chattr +i failed";
  ASSERT_LT(open(path_.c_str(), O_WRONLY), 0) << "the file is still writable";
  EXPECT_FALSE(Write("RetCode", "2"));
  ExpectUntouched(path_, content, kProfileAndLock);
}

TEST_F(ProfileFileTest, RefusesAFolderThatTheUserMayNotWrite) {
  User nobody = Nobody();
  const std::string content = "[HESTRAL]\nRetCode=1\n";
  // The two cases fail at different steps. Without a lock file, LockProfile cannot create one;
  // with one that nobody may open, the lock is taken and CreateTemporary fails.
  for (bool lockExists : {false, true}) {
    SCOPED_TRACE(lockExists ? "with a lock file" : "without a lock file");
    std::string folder = dir_.Join(lockExists ? "locked" : "unlocked");
    std::string path = folder + "/" + kName;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    WriteFile(path, content);
    Own(path, nobody);
    std::vector<std::string> entries = {kName};
    if (lockExists) {
      WriteFile(folder + "/" + kLockName, "");
      Own(folder + "/" + kLockName, nobody);
      entries.push_back(kLockName);
    }
    int status = AsNobody([&] {
      int fd = open(path.c_str(), O_WRONLY);
      // The file must be writable and the folder not, so that the folder alone causes the refusal.
      if (fd < 0 || access(folder.c_str(), W_OK) == 0) return kCaseNotSetUp;
      close(fd);
      return ProfileWriteString(path.c_str(), "HESTRAL", "RetCode", "2") ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    ExpectUntouched(path, content, entries);
  }
}

TEST_F(ProfileFileTest, RefusesAFolderInPlaceOfTheFile) {
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  // Opening a folder for writing fails with an error other than ENOENT, so it is not mistaken for
  // a missing profile. The lock file was made by then and stays.
  EXPECT_FALSE(Write("RetCode", "2"));
  EXPECT_TRUE(S_ISDIR(StatusOf(path_).st_mode));
  EXPECT_EQ(FolderEntries(path_), std::vector<std::string>{});
  EXPECT_EQ(FolderEntries(dir_.path()), kProfileAndLock);
}

TEST_F(ProfileFileTest, RefusesWhenTheLockCannotBeTaken) {
  const std::string content = "[HESTRAL]\nRetCode=1\n";
  WriteFile(path_, content);
  // A folder of that name cannot be opened with O_CREAT, so LockProfile fails and the profile is
  // never opened.
  ASSERT_EQ(mkdir(dir_.Join(kLockName).c_str(), 0700), 0);
  EXPECT_FALSE(Write("RetCode", "2"));
  ExpectUntouched(path_, content, kProfileAndLock);
}

TEST_F(ProfileFileTest, RefusesWhenTheDiskIsFull) {
  const std::string folder = dir_.Join("disk");
  SmallDisk disk(folder);
  ASSERT_TRUE(disk.mounted()) << disk.error();
  std::string path = folder + "/" + kName;
  // The whole file is written anew beside the old one, so changing a single digit needs room for
  // another 40000 bytes and more.
  const std::string content = "; " + std::string(40000, 'x') + "\n[HESTRAL]\nRetCode=1\n";
  WriteFile(path, content);
  EXPECT_FALSE(ProfileWriteString(path.c_str(), "HESTRAL", "RetCode", "2"));
  ExpectUntouched(path, content, kProfileAndLock);
}

TEST_F(ProfileFileTest, WaitsForTheLockHeldByAnotherWriter) {
  WriteFile(path_, "[HESTRAL]\nRetCode=1\n");
  int lock = open(dir_.Join(kLockName).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  pid_t writer = fork();
  if (writer == 0) {
    close(lock);  // the inherited descriptor shares the lock; the writer must take its own
    _exit(Write("RetCode", "2") ? 0 : 1);
  }
  // Gives the writer time to reach the lock. On a very slow machine the checks below would still
  // pass, only proving less.
  usleep(300 * 1000);
  int status = 0;
  EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0) << "the writer did not wait for the lock";
  EXPECT_EQ(Content(path_), "[HESTRAL]\nRetCode=1\n");
  // Closing releases the lock, as the writer has closed its inherited copy; while any copy of the
  // descriptor stayed open, the lock would hold.
  close(lock);
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Content(path_), "[HESTRAL]\nRetCode=2\n");
}

std::vector<std::string> Lines(const std::string &content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(ProfileFileTest, ConcurrentWritersLoseNoUpdate) {
  // Eight writers make 320 changes to one file, each to a key of its own. A writer that worked
  // from an outdated copy would drop or set back the keys of others.
  const int kWriters = 8;
  const int kRounds = 40;
  WriteFile(path_, "; shared\n[HESTRAL]\n");
  std::string done = dir_.Join("done");

  // A reader alongside sees every write whole: its key never vanishes or goes back.
  pid_t reader = fork();
  if (reader == 0) {
    uint16_t last = 0;
    for (bool finished = false; !finished;) {
      // Checked before the read, so that one more read follows once the writers have finished;
      // that one must see the final value.
      finished = FileExists(done);
      uint16_t value = Read("Key0", -1);
      // 65535 is the default -1, outside the written 1 to 40, and means that the key is absent.
      // That is allowed only until the key is first seen: after a 7, both 65535 and 6 end the
      // reader with status 1, while 7 or 9 is fine.
      if (value == 65535 ? last != 0 : value < last) _exit(1);
      if (value != 65535) last = value;
    }
    _exit(last == kRounds ? 0 : 2);
  }
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      char key[16], value[16];
      snprintf(key, sizeof key, "Key%d", w);
      for (int round = 1; round <= kRounds; ++round) {
        snprintf(value, sizeof value, "%d", round);
        if (!Write(key, value)) _exit(1);
      }
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  // Created only after the writers have ended; it tells the reader to stop.
  WriteFile(done, "");
  int readerStatus = 0;
  ASSERT_EQ(waitpid(reader, &readerStatus, 0), reader);
  EXPECT_TRUE(WIFEXITED(readerStatus) && WEXITSTATUS(readerStatus) == 0)
      << "the reader saw a torn or stale file, status " << readerStatus;

  std::vector<std::string> lines = Lines(Content(path_));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "; shared");
  EXPECT_EQ(lines[1], "[HESTRAL]");
  // The order of the keys depends on which writer came first, so they are sorted before the
  // comparison.
  std::vector<std::string> keys(lines.begin() + 2, lines.end());
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> expected;
  for (int w = 0; w < kWriters; ++w)
    expected.push_back("Key" + std::to_string(w) + "=" + std::to_string(kRounds));
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(FolderEntries(dir_.path()), (std::vector<std::string>{kName, kLockName, "done"}));
}

}  // namespace
