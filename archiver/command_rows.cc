/*
 * Holds the words that FindCommand compares with the user's and that BindArchiver passes to the
 * loader, so their spelling must match the library's exports.
 */
#include "archiver/command_rows.h"

const char *const kCommandTable[] = {
    "DePakGetVersion",         // 0
    "DePakGetRunning",         // 1
    "DePakGetBackGroundMode",  // 2
    "DePakSetBackGroundMode",  // 3
    "DePakGetCursorMode",      // 4
    "DePakSetCursorMode",      // 5
    "DePakGetCursorInterval",  // 6
    "DePakSetCursorInterval",  // 7
    "DePak",                   // 8
    "DePakCheckArchive",       // 9
    "DePakConfigDialog",       // 10
};
// Only the count is checked: two swapped words would still pass.
static_assert(sizeof kCommandTable / sizeof kCommandTable[0] == kCommandCount,
              "one word for each row");
