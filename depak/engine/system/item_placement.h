// Items made under a name of their own in a folder reached by descriptor, and
// moved into place in one step: exclusive creation, links, removal and the
// move that may or may not replace what is there. Names are single parts.
#pragma once

#include <string>

#include "depak/engine/system/item_look.h"

// Creates the regular file name in folderFd for writing, never over an
// existing name (EEXIST) and readable by its owner only where the system has
// such modes: a descriptor, or -1 with errno set.
int CreateFileAt(int folderFd, const std::string &name);

// What a symbolic link stands for, as the archive says it: Windows makes a
// link to a folder differently. It is never learnt by looking the target up,
// which could reach a server the archive names.
enum class LinkKind { kToFile, kToFolder };

// Makes name in folderFd a symbolic link of kind to target with the given
// times, never opening or looking up the target: 0, or -1 with errno set
// (EEXIST when name exists; EPERM when the system does not let this process
// make symbolic links). A failure leaves nothing behind.
int MakeSymlinkAt(int folderFd, const std::string &name, const char *target, LinkKind kind,
                  const ItemTimes &times);

// Makes name in folderFd another name of the file targetName in
// targetFolderFd, which is not followed if it is a link: 0, or -1 with errno set.
int MakeHardLinkAt(int targetFolderFd, const std::string &targetName, int folderFd,
                   const std::string &name);

// Removes the file or link name in folderFd (not a folder): 0, or -1 with errno set.
int RemoveAt(int folderFd, const std::string &name);

// Gives the item from in folderFd the name to in the same folder. Without
// replace an existing name is never replaced, by the system's own check
// (EEXIST); with replace it is, in one step. 0, or -1 with errno set.
int MoveAt(int folderFd, const std::string &from, const std::string &to, bool replace);
