// A name with blanks given without quotes reaches the engine as several
// words: "my file.txt" arrives as "my" and "file.txt". Caught before the
// walk, so that the report says how to quote it.
#pragma once

struct EngineRun;

// False, with each such name reported ("cannot find file: my" with the
// quoting to use) and given to the outcome, when a missing name joined with
// the words after it by blanks names a path that exists.
bool CheckSplitNames(const EngineRun &run);
