#!/usr/bin/env bash
# Runs every fuzz program of a VORN_FUZZ build for a while, one after another
# (or FUZZ_PARALLEL at a time), and says which ones found something.
#   run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]   (targets as fuzz_<file>)
# Per target: the seeds of tests/fuzz/seeds/<file>/ are read, new inputs go
# to BUILD_DIR/corpus/<file>/, crash files to tests/fuzz/findings/<file>/
# (kept out of git), the log to BUILD_DIR/logs/<file>.log. FUZZ_FLAGS adds
# libFuzzer flags, e.g. "-fork=2 -ignore_crashes=1" to go on after a crash.
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)

if [ $# -eq 0 ]; then
  set -- $(cd "$build/tests/fuzz" && ls fuzz_* 2>/dev/null | sort)
fi
[ $# -gt 0 ] || { echo "no fuzz programs in $build/tests/fuzz" >&2; exit 1; }

run_one() {
  local target=$1 stem=${1#fuzz_}
  local corpus=$build/corpus/$stem findings=$here/findings/$stem log=$build/logs/$stem.log
  mkdir -p "$corpus" "$findings" "$build/logs"
  local seeds=()
  [ -d "$here/seeds/$stem" ] && seeds+=("$here/seeds/$stem")
  [ -d "$here/regressions/$stem" ] && seeds+=("$here/regressions/$stem")
  local dict=()
  [ -f "$here/dictionaries/$stem.dict" ] && dict+=("-dict=$here/dictionaries/$stem.dict")
  # Scratch files and the like stay in a folder of the run's own.
  (cd "$build" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${dict[@]}" ${FUZZ_FLAGS:-} "$corpus" "${seeds[@]}") >"$log" 2>&1
  local status=$?
  local runs
  runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  # Fork mode prints no final stats; its progress lines start with the count.
  [ -n "$runs" ] || runs=$(grep -a -o '^#[0-9]*: cov' "$log" | tail -1 | tr -dc '0-9')
  if [ $status -eq 0 ]; then
    echo "$target: ok, ${runs:-?} runs"
  else
    echo "$target: FOUND SOMETHING (exit $status), ${runs:-?} runs; see $log and $findings/"
  fi
  return $status
}
export -f run_one
export build here seconds

if ! printf '%s\n' "$@" | xargs -P "${FUZZ_PARALLEL:-1}" -I{} bash -c 'run_one {}'; then
  echo "fuzzing found faults: crash files under $here/findings/" >&2
  exit 1
fi
