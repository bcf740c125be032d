#!/usr/bin/env bash
# Runs every test: the C++ tests through CTest (optimised, then under AddressSanitizer and
# UndefinedBehaviorSanitizer), pytest on every CPython 3.10 or newer found on PATH or through
# pyenv, each in a virtual environment of its own under build/venvs where the package is
# installed the way a user installs it, and pytest again against the extension built with the
# sanitizers. System packages it needs are installed with apt-get when missing; nothing is
# installed into an interpreter of the machine.
#
# `scripts/test.sh quick` is the inner loop instead: one optimised build of the C++ tests and the
# extension, CTest, then pytest against that build without the tests marked "tool" (mypy,
# stubtest, the browser), in build/venvs/quick. `scripts/test.sh lint` runs the formatting and
# lint check alone (scripts/format.sh applies the formatting).
#
# Each step is a function; the lists at the bottom run them in order.
set -Eeuo pipefail
trap 'echo "test.sh: failed in ${FUNCNAME[0]:-the step list}, line $LINENO" >&2' ERR
cd "$(dirname "$0")/.."
# JOBS=N caps the parallel compile and test jobs (every processor by default), pip's builds too.
JOBS=${JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$JOBS
TARGET_PYTHON=3.12

section() { echo "== $*"; }
source scripts/tool_venv.sh

install_system_packages() {
  local missing=()
  command -v g++ >/dev/null || missing+=(g++)
  command -v clang++ >/dev/null || missing+=(clang)  # with libFuzzer, which it recommends
  command -v objdump >/dev/null || missing+=(binutils)
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  [ -f /usr/include/gtest/gtest.h ] || missing+=(googletest libgtest-dev)
  if ! command -v python3 >/dev/null; then
    missing+=(python3 python3-dev python3-venv)
  else
    # Debian's own python3 comes without venv and without headers.
    python3 -c 'import ensurepip, venv' 2>/dev/null || missing+=(python3-venv)
    python3 -c 'import os, sys, sysconfig
sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' ||
      missing+=(python3-dev)
  fi
  [ ${#missing[@]} -eq 0 ] && return
  section "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Packages that only some tests need; those tests skip without them.
install_optional_packages() {
  # Headless Chromium renders the deal viewer's page and, driven by Playwright (pip, in the "test"
  # extra), plays the browser table.
  command -v chromium >/dev/null && return
  section "installing chromium"
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium >/dev/null; } ||
    echo "note: no chromium: the page test will skip"
}

# PYTHONS: one interpreter per CPython version 3.10 or newer, the default python3 first; pyenv's
# shims answer only for the versions it has activated, so its installed versions are asked too.
find_pythons() {
  local candidates=(python3) dir python line seen=" "
  IFS=: read -ra dirs <<<"$PATH"
  for dir in "${dirs[@]}"; do
    for python in "$dir"/python3.[0-9]*; do
      [[ -x "$python" && "$python" =~ python3\.[0-9]+$ ]] && candidates+=("$python")
    done
  done
  if command -v pyenv >/dev/null; then
    for python in "$(pyenv root)"/versions/*/bin/python3; do
      [ -x "$python" ] && candidates+=("$python")
    done
  fi
  PYTHONS=()
  for python in "${candidates[@]}"; do
    line=$("$python" -c 'import platform, sys
if platform.python_implementation() == "CPython" and sys.version_info >= (3, 10):
    print("%d.%d" % sys.version_info[:2], sys.executable)' 2>/dev/null) || continue
    [ -n "$line" ] || continue
    [[ "$seen" == *" ${line%% *} "* ]] && continue
    seen+="${line%% *} "
    PYTHONS+=("${line#* }")
  done
  echo "interpreters:${seen% }"
  [[ "$seen" == *" $TARGET_PYTHON "* ]] ||
    echo "note: CPython $TARGET_PYTHON, the target interpreter, was not found; testing the others"
}

version_of() { "$1" -c 'import sys; print("%d.%d" % sys.version_info[:2])'; }
venv_of() { echo "build/venvs/cpython-$(version_of "$1")"; }

# The extras that the environment of an interpreter version gets beside "test". The first
# interpreter (the default python3, 3.11 here) runs the optional paths too: the networks'
# cross-check against PyTorch, matches on a local Ray instance, the arena's plot and the
# MaskablePPO example (sb3-contrib, on that PyTorch). torch's CPU
# wheel 2.13.0 is on this machine's disk for CPython 3.11 only; for any other interpreter pip
# would download a CUDA build of several gigabytes, so it is not installed there.
extras_for() {
  case "$1" in
    3.11) echo "test,torch,ray,plot,sb3" ;;
    *) echo "test" ;;
  esac
}

cpp_tests() {
  section "C++ tests (optimised)"
  cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRTAL_TESTS=ON -DMIRTAL_BENCH=ON >/dev/null
  cmake --build build/tests -j "$JOBS"
  ctest --test-dir build/tests --output-on-failure -j "$JOBS"
}

cpp_tests_sanitized() {
  section "C++ tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRTAL_TESTS=ON \
    -DMIRTAL_SANITIZE=address,undefined >/dev/null
  cmake --build build/sanitize -j "$JOBS"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$JOBS"
}

# Installs the package into a fresh environment of the interpreter $1, then runs pytest there.
python_tests() {
  local venv
  venv=$(venv_of "$1")
  section "Python tests with $("$1" --version) in $venv"
  "$1" -m venv "$venv"
  "$venv/bin/python" -m pip install -q -c scripts/constraints.txt \
    ".[$(extras_for "$(version_of "$1")")]"
  "$venv/bin/mirtal" play --seed 1 >/dev/null  # the README's one-deal transcript
  (cd tests/python && "../../$venv/bin/python" -m pytest -q -p no:cacheprovider)
}

# The package that pip builds must run on any x86-64-v2 processor: not one AVX instruction (VEX or
# EVEX encoded, whose mnemonics start with "v") in its extensions, but in the network kernels
# compiled for wider vectors (namespaces kernel_avx2 and kernel_avx512), which run only where the
# processor has them. The installed files are stripped of the names that tell those apart, so the
# check reads the same modules in pip's build folder, before the strip.
check_portable_extension() {
  [ "$(uname -m)" = x86_64 ] || return 0
  local name module wide
  for name in $("$(venv_of "${PYTHONS[0]}")/bin/python" -c 'import os, _mirtal, mirtal._vec
print(os.path.basename(_mirtal.__file__), os.path.basename(mirtal._vec.__file__))'); do
    module=$(find build/pip -name "$name" -print -quit)
    [ -n "$module" ] || { echo "no $name in build/pip"; return 1; }
    section "no instruction beyond x86-64-v2 in $module, but in the wider kernels"
    wide=$(objdump -d --no-show-raw-insn "$module" | awk '
      /^[0-9a-f]+ <.*>:$/ { function_name = $2 }
      /:\tv[a-z]/ && function_name !~ /kernel_avx(2|512)/ { print function_name ": " $0; if (++n == 3) exit }')
    [ -z "$wide" ] || { echo "$wide"; return 1; }
  done
}

# The extension built with the sanitizers, tested in the first interpreter's environment (made by
# python_tests), ahead of the installed one on the path.
python_tests_sanitized() {
  local python
  python="$PWD/$(venv_of "${PYTHONS[0]}")/bin/python"
  section "Python tests against the extension built with the sanitizers"
  cmake -S . -B build/sanitize-python -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRTAL_PYTHON=ON \
    -DMIRTAL_SANITIZE=address,undefined -DPython_EXECUTABLE="$python" >/dev/null
  cmake --build build/sanitize-python -j "$JOBS" --target _mirtal _vec
  # The interpreter itself is not instrumented: leaks of its own are not ours to report.
  # The mirtal package comes from the source tree, beside the instrumented extension. Ray's own
  # worker processes would inherit the preloaded sanitizers and fail inside Ray before they
  # register, leaving its tests waiting (marked "ray", or in test_distributed.py): those run in
  # the plain environments only. So does the MaskablePPO example, seconds of PyTorch training
  # that reaches no extension code the other tests do not.
  (export PYTHONPATH="$PWD/build/sanitize-python/python:$PWD/python" \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" &&
    cd tests/python &&
    "$python" -c 'import _mirtal, mirtal, os
ours = os.environ["PYTHONPATH"].split(":")
assert _mirtal.__file__.startswith(ours[0]) and mirtal.__file__.startswith(ours[1])' &&
    "$python" -m pytest -q -p no:cacheprovider --ignore=test_distributed.py -m "not ray" \
      --deselect test_package_readme.py::test_maskable_ppo_example_trains_and_predicts_a_legal_action)
}

# The extension built with ThreadSanitizer, driven by threads on shared and separate objects
# (scripts/tsan_driver.py); a race in the extension is a report and a failed run.
python_threads_tsan() {
  local python
  python="$PWD/$(venv_of "${PYTHONS[0]}")/bin/python"
  section "Threads on the extension built with ThreadSanitizer"
  cmake -S . -B build/tsan-python -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRTAL_PYTHON=ON \
    -DMIRTAL_SANITIZE=thread -DPython_EXECUTABLE="$python" >/dev/null
  cmake --build build/tsan-python -j "$JOBS" --target _mirtal _vec
  PYTHONPATH="$PWD/build/tsan-python/python:$PWD/python" TSAN_OPTIONS=halt_on_error=1 \
    LD_PRELOAD="$(gcc -print-file-name=libtsan.so)" "$python" scripts/tsan_driver.py --seconds 20
}

# Short runs of the libFuzzer targets (scripts/fuzz.sh); the Python fuzzer,
# tests/python/test_fuzz_env.py, runs with the suites above.
fuzz_smoke() {
  section "Fuzz targets, a short run of each (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
  ./scripts/fuzz.sh --smoke
}

# C++ sources as clang-format writes them (.clang-format) and no ruff finding (pyproject.toml); the
# pinned tools of the "lint" extra. scripts/format.sh fixes the formatting and the imports' order.
lint() {
  section "formatting (clang-format) and lint (ruff)"
  tool_venv build/venvs/lint lint
  local unformatted
  unformatted=$(git ls-files -z '*.cpp' '*.h' | xargs -0 build/venvs/lint/bin/clang-format --dry-run 2>&1 |
    sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error).*/\1/p' | sort -u)
  [ -z "$unformatted" ] ||
    { printf '%s\n' "$unformatted"; echo "these files are not formatted: run scripts/format.sh" >&2; return 1; }
  build/venvs/lint/bin/ruff check --quiet .
}

# One Release build with the extension, its C++ tests and pytest without the tool-driven tests.
quick() {
  section "quick: C++ tests and Python tests (not the tool-driven ones) on one optimised build"
  tool_venv build/venvs/quick test
  cmake -S . -B build/quick -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRTAL_PYTHON=ON -DMIRTAL_TESTS=ON \
    -DPython_EXECUTABLE="$PWD/build/venvs/quick/bin/python" >/dev/null
  cmake --build build/quick -j "$JOBS"
  ctest --test-dir build/quick --output-on-failure -j "$JOBS" | tail -n 3
  (cd tests/python && PYTHONPATH="$PWD/../../build/quick/python:$PWD/../../python" \
    ../../build/venvs/quick/bin/python -m pytest -q -p no:cacheprovider -m "not tool")
}

# Every method and its error paths called many times, in the first interpreter's environment.
leak_check() {
  section "Leak check: every method and its error paths, 10^5 calls each"
  "$(venv_of "${PYTHONS[0]}")/bin/python" scripts/leak_check.py
}

case "${1:-}" in
  quick) install_system_packages; quick; section "quick tests passed"; exit ;;
  lint) lint; exit ;;
  "") ;;
  *) echo "usage: scripts/test.sh [quick | lint]" >&2; exit 2 ;;
esac

install_system_packages
install_optional_packages
find_pythons
lint
cpp_tests
cpp_tests_sanitized
for python in "${PYTHONS[@]}"; do python_tests "$python"; done
check_portable_extension
python_tests_sanitized
python_threads_tsan
fuzz_smoke
leak_check
section "every test passed"
