#pragma once

// True when text is well-formed UTF-8 (plain ASCII included): no stray or
// missing continuation bytes, no overlong forms, no surrogates.
bool IsValidUtf8(const char *text);
