// The temporaries that the worker said it made and has not yet said are
// gone. After a worker that did not finish the library removes them, but it
// trusts none of these names: it removes a file only when it lies below a
// folder that the worker named as writable before it read the archive,
// reached from there through folders that are no links (nor junctions, nor
// "..": temporary_list.h), held open until the end so that none is swapped
// for one; its last part has the form of the engine's temporaries; and,
// looked at through a handle that does not follow links, it is a regular
// file with one name, owned by this user, made after the command began.
// Anything else stays.
#pragma once

#include <windows.h>

#include "depak/library/temporary_list.h"

// Removes what the rules above allow, calls leftAlone(context, path) for
// each other name, and empties the list. begun: when the command began.
void RemoveTemporaries(TemporaryList *list, const FILETIME &begun,
                       void (*leftAlone)(void *context, const char *path), void *context);
