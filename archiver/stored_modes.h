// The stored background and cursor modes reach the library only here.
#pragma once

// Reads GroundMode and CursorMode from the settings file and hands them to
// the library, background mode first. A missing set entry point is skipped.
void ApplyStoredModes();
