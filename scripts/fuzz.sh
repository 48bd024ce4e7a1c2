#!/usr/bin/env bash
# Runs one fuzz target for a while, at low priority:
#
#   scripts/fuzz.sh xmp_packet|photo_facts|decode [seconds, default 600]
#
# Builds it in build-clang-asan (the sanitized clang build of ./run-tests)
# and starts from its seeds in fuzz/corpus/TARGET. What it finds on the way
# is kept outside the checkout, in $VELMORA_FUZZ_DIR (by default
# /tmp/velmora-fuzz)/TARGET: the inputs that reached new code in corpus/,
# where the next run goes on from them, and an input that failed (crash-*,
# timeout-*, oom-*) beside it. Once fixed, a failing input joins the seeds in
# fuzz/corpus/TARGET, so that the test tries it on every run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:-}"
seconds="${2:-600}"
if [ -z "$target" ] || [ ! -d "$top/fuzz/corpus/$target" ]; then
  echo "usage: $0 TARGET [seconds]; TARGET is one of: $(ls "$top/fuzz/corpus" | tr '\n' ' ')" >&2
  exit 2
fi
build="$top/build-clang-asan"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DVELMORA_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build" -j 2 --target "fuzz_$target"
work="${VELMORA_FUZZ_DIR:-/tmp/velmora-fuzz}/$target"
mkdir -p "$work/corpus"
echo "fuzz.sh: $target for $seconds s; new inputs in $work/corpus, failures in $work"
# GLib and libvips keep some memory for the life of the process: no leak check.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A file that takes half a minute is a finding too: a scan would wait as long on it.
exec nice -n 10 "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$top/fuzz/corpus/$target"
