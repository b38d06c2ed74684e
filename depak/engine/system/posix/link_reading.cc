#include "depak/engine/system/link_reading.h"

#include <errno.h>
#include <unistd.h>

int ReadLinkTarget(const std::string &path, uint64_t sizeHint, std::string *target) {
  // One byte more than the link's size shows a link that grew since its status was taken.
  target->assign(static_cast<size_t>(sizeHint) + 1, '\0');
  ssize_t length = readlink(path.c_str(), &(*target)[0], target->size());
  if (length < 0) return errno;
  if (static_cast<size_t>(length) >= target->size()) return EAGAIN;
  target->resize(static_cast<size_t>(length));
  return 0;
}
