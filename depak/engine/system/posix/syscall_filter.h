// The system calls that no archive command needs, refused for the rest of
// the process's life (a seccomp filter, with no_new_privs): what Landlock
// cannot keep out of a taken-over worker.
#pragma once

// Refuses, with EPERM: sockets; ptrace and the reads and writes of other
// processes' memory; signals to any process but this one; new namespaces,
// mounts and root changes; the chmod, chown and utime calls that take a
// path (the descriptor forms stay). Programs the process starts inherit
// the filter. False when the system refused it.
bool FilterSystemCalls();
