// Requests for memory that no archive could need: a header that asks for
// more than the largest window of any format (some tens of GB) is damage,
// not a lack of memory. The worker refuses them before the C library sees
// them, and remembers that it did, for the engine to tell the two apart.
#pragma once

// True once an allocation beyond any archive's need was refused. Exported
// under this name, where the engine looks it up (system/allocator.h).
extern "C" int DepakRefusedBeyondAnyArchive(void);
