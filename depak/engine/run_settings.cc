/*
 * Settles a run's compression level and overwriting: the command's own choice comes first, and the
 * options count only where it makes none.
 */
#include "depak/engine/commands.h"

int CompressionLevelOf(const EngineRun &run) {
  if (run.command.compressionLevel >= 0) return run.command.compressionLevel;
  int level = run.options.compressionLevel;
  return level >= 0 && level <= 9 ? level : -1;
}

bool OverwritesExisting(const EngineRun &run) {
  switch (run.command.overwrite) {
    case OverwriteChoice::kAlways:
      return true;
    case OverwriteChoice::kNever:
      return false;
    case OverwriteChoice::kFromOptions:
      break;
  }
  return run.options.overwriteByDefault == 1;
}
