#include "depak/engine/system/link_target.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the kernel itself follows before giving up.
const int kMaxLinkHops = 40;

}  // namespace

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool FollowLinks(const std::string &path, std::string *target, int *error) {
  *target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(target->c_str(), &info) != 0) {
      *error = errno;
      return errno == ENOENT;
    }
    if (!S_ISLNK(info.st_mode)) return true;
    // The size that lstat gives a link may be 0 (some file systems): grow until it fits.
    std::string link(static_cast<size_t>(info.st_size) + 64, '\0');
    ssize_t length;
    while ((length = readlink(target->c_str(), &link[0], link.size())) ==
           static_cast<ssize_t>(link.size()))
      link.resize(link.size() * 2);
    if (length < 0) {
      *error = errno;
      return false;
    }
    link.resize(static_cast<size_t>(length));
    *target = link[0] == '/' ? link : FolderOf(*target) + "/" + link;
  }
  *error = ELOOP;
  return false;
}
