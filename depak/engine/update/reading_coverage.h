// Whether what one reading of an old archive met is all that it holds: an
// update writes the archive anew from that reading, so anything the reading
// passed over would be gone from the new archive.
#pragma once

class ArchiveInput;
class Outcome;
struct EngineRun;

// True when the reading of input, whose problems went to readOutcome, passed
// over nothing (no damaged stretch, no bytes skipped before a header, no
// damaged, refused or nameless entry) and at most warned about entries that
// it returned. Otherwise the update is refused: "cannot update archive" is
// reported (unless the reading was interrupted or ran out of memory) and the
// reason given to the run's outcome.
bool ReadingCoversArchive(const ArchiveInput &input, const Outcome &readOutcome,
                          const EngineRun &run);
