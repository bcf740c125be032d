#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# writes their seed corpora from real positions, and runs each target for a fixed number of
# inputs (the three at once). A crash, a sanitizer report or an input running over 10 s (a
# call that does not end) stops the run with the input saved in build/fuzz/crashes/.
#
#   ./scripts/fuzz.sh           6M notation lines, 3M state images, 1.5M operation streams
#   ./scripts/fuzz.sh --smoke   20,000 inputs of each, for CI
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz

case "${1:-}" in
  --smoke) runs=(cfn 20000 state_image 20000 engine_ops 20000) ;;
  "") runs=(cfn 6000000 state_image 3000000 engine_ops 1500000) ;;
  *) echo "usage: $0 [--smoke]" >&2; exit 2 ;;
esac

cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRTAL_FUZZ=ON -DMIRTAL_SANITIZE=address,undefined -DMIRTAL_NATIVE=OFF >/dev/null
cmake --build "$out" -j "${JOBS:-6}" --target fuzz_cfn fuzz_state_image fuzz_engine_ops fuzz_seed_corpus
rm -rf "$out/corpus"
"$out/fuzz/fuzz_seed_corpus" "$out/corpus"
mkdir -p "$out/crashes"

pids=()
for ((i = 0; i < ${#runs[@]}; i += 2)); do
  target=${runs[i]} count=${runs[i + 1]}
  mkdir -p "$out/work/$target"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/fuzz/fuzz_$target" -runs="$count" -max_len=512 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$target-" "$out/work/$target" "$out/corpus/$target" \
    >"$out/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for ((i = 0; i < ${#pids[@]}; ++i)); do
  target=${runs[2 * i]}
  if wait "${pids[i]}"; then
    echo "fuzz_$target: $(grep -E '^Done [0-9]+ runs' "$out/$target.log")"
  else
    status=1
    echo "fuzz_$target FAILED; see $out/$target.log"
    grep -E 'ERROR|property broken|refused after|runtime error|Test unit written' "$out/$target.log" | head -n 5
  fi
done
exit $status
