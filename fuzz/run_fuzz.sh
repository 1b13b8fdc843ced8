#!/usr/bin/env bash
# Runs one libFuzzer target for a given time on its committed corpus.
#
#   fuzz/run_fuzz.sh TARGET SECONDS [--merge]
#
# Builds (when missing) the clang fuzz build in $DOLV_FUZZ_BUILD (default
# build-fuzz), then runs fuzz_TARGET with -timeout=1 -rss_limit_mb=512. New
# inputs go to a scratch corpus under the build directory, not into the tree;
# --merge afterwards adds to fuzz/corpus/TARGET only the inputs that cover
# something the committed corpus does not. Crash, timeout and out-of-memory
# inputs are written to $DOLV_FUZZ_BUILD/artifacts/TARGET/; the exit status
# is libFuzzer's (0: nothing found).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: fuzz/run_fuzz.sh TARGET SECONDS [--merge]" >&2
  exit 2
fi
target=$1 seconds=$2 merge=${3:-}
build=${DOLV_FUZZ_BUILD:-build-fuzz}
corpus=fuzz/corpus/$target
if [ ! -d "$corpus" ]; then
  echo "run_fuzz.sh: $corpus: no such corpus" >&2
  exit 2
fi
if [ ! -x "$build/fuzz/fuzz_$target" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DDOLV_FUZZ=ON >/dev/null
  cmake --build "$build" -j2 --target "fuzz_$target"
fi

scratch=$build/fuzz-corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$scratch" "$artifacts"
dict=()
[ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")

status=0
"$build/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$scratch" "$corpus" || status=$?

if [ "$merge" = "--merge" ] && [ $status -eq 0 ]; then
  "$build/fuzz/fuzz_$target" -merge=1 -timeout=1 -rss_limit_mb=512 "$corpus" "$scratch"
fi
exit $status
