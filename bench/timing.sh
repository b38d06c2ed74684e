# shellcheck shell=bash
# Timing in rounds, shared by load_cost.sh and process_bench.sh, which source it.

# Several rounds spread each command's runs over the whole measurement, so a
# burst of other work on the machine does not fall on one command alone.
rounds=5

# time_round JSON WARMUP HYPERFINE_ARGUMENTS...: one round, $runs / $rounds runs
# of each command, into JSON; hyperfine's log shows only when it fails.
# shellcheck disable=SC2154 # the sourcing script sets $work (a temporary folder) and $runs
time_round() {
  local json=$1 warmup=$2
  shift 2
  hyperfine -N -i --warmup "$warmup" --runs $((runs / rounds)) --export-json "$json" "$@" \
    >/dev/null 2>"$work/hyperfine.log" || { cat "$work/hyperfine.log" >&2; exit 1; }
}
