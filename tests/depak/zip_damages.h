// A small zip of a few kinds of entries, and the ways that matter of
// damaging one field of one of its records, for the tests that compare what
// threads find with what libarchive's reading alone does.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/depak/zip_fixture.h"

ZipFixtureEntry Entry(const std::string &name, const std::string &data, uint16_t method,
                      bool descriptor = false);

// A folder, deflated and stored files, one with a data descriptor, an empty one.
std::vector<ZipFixtureEntry> SampleZipEntries();

// Entry index in SampleZipEntries.
const size_t kA = 1, kB = 2, kC = 3, kD = 4;

struct ZipDamage {
  const char *what;
  std::function<void(std::string *bytes, const std::vector<ZipFixtureLayout> &layout)> damage;
  // What libarchive makes of it: damage, a locked entry, or 0 when it reads it whole.
  int16_t result;
};

// Damage to the zip of SampleZipEntries, as its layout says where.
std::vector<ZipDamage> ZipDamages();
