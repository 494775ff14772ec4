#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, ASan, UBSan) and runs each for
# SECONDS (default 60), keeping its corpus in build-fuzz/corpus/NAME. A crash stops the run
# with the target's report and the crashing input in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DMIRTAL_FUZZ=ON \
  -DMIRTAL_TESTS=OFF -DMIRTAL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz_targets sample_users help_file

# Seeds: real help and user records, so the search starts from well-formed input.
mkdir -p build-fuzz/corpus/help_file_fuzz build-fuzz/corpus/user_record_fuzz
cp build-fuzz/mirtal.hlp build-fuzz/corpus/help_file_fuzz/seed-mirtal.hlp
head -c 4000 build-fuzz/users | split -b 400 - build-fuzz/corpus/user_record_fuzz/seed-
# The monkey's bytes are keys (tests/support/monkey.cpp): a few walks a user would take.
monkey=build-fuzz/corpus/program_monkey_fuzz
mkdir -p "$monkey"
printf '\x00\x60\x60\x6d\x6b\x66' >"$monkey/seed-all-records"
printf '\x00\x83\x33\x2d\x29\x34\x28\x60\x67\x82\x10\x60' >"$monkey/seed-nested"
printf '\x00\x67\x67\x67\x60\x60\x5f\x69\x60\x5f\x69\x60' >"$monkey/seed-statistics"
printf '\x00\x67\x67\x60\x6b\x60\x60' >"$monkey/seed-file-view"
printf '\x01\xfd\x03\x28\x01\xfd\x03\x28\x00\x60' >"$monkey/seed-mouse"
printf '\x00\x76\x6d\x5f\x82\x76\x5f' >"$monkey/seed-help"
# Alt-F held to the nesting limit, Esc, then help from the innermost dialog.
{ printf '\x00'; for _ in $(seq 32); do printf '\x81'; done; printf '\x5f\x76\x6d\x6c'; } \
  >"$monkey/seed-help-at-limit"

mkdir -p build-fuzz/crashes
status=0
for target in build-fuzz/fuzz/*_fuzz; do
  name="$(basename "$target")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  # A help file is read line by line many times over: long inputs only slow the search.
  extra=()
  [ "$name" = help_file_fuzz ] && extra=(-max_len=4096)
  # A few hundred keys reach every screen; longer runs only repeat them more slowly. Inputs are
  # let grow to that length at once (not step by step from a few bytes), and the dictionary
  # holds held hot keys, so that even a short run nests routines to the depth limit.
  [ "$name" = program_monkey_fuzz ] &&
    extra=(-max_len=1024 -len_control=0 -dict=fuzz/program_monkey.dict)
  echo "== $name for ${seconds}s"
  if ! "$target" "${extra[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/crashes/$name-" "$corpus" 2>"build-fuzz/$name.log"; then
    tail -n 60 "build-fuzz/$name.log"
    echo "== $name FAILED (input in build-fuzz/crashes/)"
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "build-fuzz/$name.log" || true
  fi
done
exit "$status"
