#include "depak/engine/adding/hard_links.h"

#include <archive.h>

HardLinks::HardLinks(int format) {
  if ((format & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) return;
  resolver_ = archive_entry_linkresolver_new();
  if (resolver_) archive_entry_linkresolver_set_strategy(resolver_, format);
}

HardLinks::~HardLinks() {
  if (resolver_) archive_entry_linkresolver_free(resolver_);
}

bool HardLinks::LinkToEarlierName(archive_entry *entry) {
  if (!resolver_ || archive_entry_filetype(entry) != AE_IFREG || archive_entry_nlink(entry) < 2)
    return false;
  // The tar strategy keeps a copy of the first name it sees and turns each
  // later one into a link to it, its size unset.
  archive_entry *spare = nullptr;
  archive_entry_linkify(resolver_, &entry, &spare);
  return entry && archive_entry_hardlink(entry) != nullptr;
}
