// The steps of a settings write, in the order in which they happen. The
// program reports each one to ProfileWriteStepReached, which does nothing; a
// test build defines its own to stop the process at a step and see what a
// crash there would leave on disk.
#pragma once

enum ProfileWriteStep {
  kProfileNewFileCreated,  // the new file exists beside the old one, still empty
  kProfileNewFileWritten,  // it holds the new bytes, not yet flushed
  kProfileNewFileFlushed,  // its bytes are on disk; it is still open
  kProfileNewFileClosed,   // closed; the rename comes next
  kProfileNewFileRenamed,  // it has replaced the old file
  kProfileFolderFlushed,   // the rename is on disk; the lock is still held
};

void ProfileWriteStepReached(ProfileWriteStep step);
