// a and d on a copy of the input archive, named for a format that the engine
// writes: a adds a small tree made of the input's bytes, d deletes the
// control byte's pattern. Each leaves nothing in the sandbox but the updated
// archive, a failure leaves the archive's bytes as they were, a success
// (warnings included) writes one that lists no worse than the old one, an
// added tree lists afterwards, and a successful d leaves nothing for the
// same pattern.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fuzz/fuzz_control.h"
#include "fuzz/fuzz_sandbox.h"

void FuzzUpdates(const Sandbox &sandbox, const uint8_t *archive, size_t size,
                 const FuzzControl &control);
