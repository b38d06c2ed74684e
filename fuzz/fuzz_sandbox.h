// The folder that the archive fuzzer extracts in: a sentinel file and the
// archive beside the destination, so that anything an extraction does outside
// the destination shows as a change of the sandbox.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

// What is kept of one entry of the sandbox: enough that a write, a new link,
// a change of mode or a replacement by another kind of entry all differ.
struct SandboxEntry {
  mode_t mode;          // type and permission bits
  nlink_t links;        // of files only: a hard link made to one counts
  off_t size;           // of files only
  long long changedNs;  // of files only: the last change of content
  std::string content;  // of files: the bytes; of symbolic links: the target

  bool operator==(const SandboxEntry &other) const;
};

// Relative path to entry, for everything under the sandbox but the destination.
using SandboxState = std::map<std::string, SandboxEntry>;

struct Sandbox {
  std::string root;         // absolute, without a single quote
  std::string archive;      // root + "/archive"
  std::string destination;  // two folders below root, beside the sentinel
};

// Makes the sandbox under $TMPDIR (or /tmp) once, and removes it at exit.
const Sandbox &TheSandbox();

// Replaces the archive's bytes.
void WriteArchive(const Sandbox &sandbox, const unsigned char *data, size_t size);

// Everything under the sandbox except the destination and what it holds.
SandboxState ReadSandbox(const Sandbox &sandbox);

// Removes path and everything under it, whatever modes the entries have
// and however deep they go; false when something stays. With special, also
// tells whether something under path was not a file, a folder or a link (a
// device, a FIFO, a socket).
bool RemoveTree(const std::string &path, bool *special = nullptr);
