// After a worker that died, the library removes the temporary files that it
// told of and did not say are gone (temporary_list.h).
#pragma once

#include "depak/library/temporary_list.h"

// Removes every file still listed and empties the list.
void RemoveTemporaries(TemporaryList *list);
