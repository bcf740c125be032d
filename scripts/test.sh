#!/usr/bin/env bash
# Installs what the tests need, then runs every test: the C++ tests (optimised, and again under
# AddressSanitizer and UndefinedBehaviorSanitizer) through CTest, and pytest on every Python
# interpreter found (the default python3 and CPython 3.12).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)

if ! [ -f /usr/include/gtest/gtest.h ] || ! command -v ninja >/dev/null || ! command -v cmake >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq googletest libgtest-dev cmake ninja-build >/dev/null
fi

# Headless Chromium renders the deal viewer's page in the Python tests (that test skips without it).
command -v chromium >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq chromium >/dev/null; } || echo "note: no chromium: the page test will skip"

# CPython 3.12 is the target interpreter; pyenv keeps it beside the default python3.
pythons=(python3)
py312=$(ls /root/.pyenv/versions/3.12*/bin/python3.12 2>/dev/null | head -n1 || true)
[ -n "$py312" ] || py312=$(command -v python3.12 || true)
version() { "$1" -c 'import sys; print(sys.version_info[:2])' 2>/dev/null || true; }
if [ -n "$py312" ] && [ "$(version "$py312")" = "(3, 12)" ] && [ "$(version python3)" != "(3, 12)" ]; then
  pythons+=("$py312")
elif [ "$(version python3)" != "(3, 12)" ]; then
  echo "note: no CPython 3.12 found beside python3; testing python3 only"
fi

echo "== C++ tests (optimised)"
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRTAL_TESTS=ON -DMIRTAL_BENCH=ON >/dev/null
cmake --build build/tests -j "$JOBS"
ctest --test-dir build/tests --output-on-failure -j "$JOBS"

echo "== C++ tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRTAL_TESTS=ON \
  -DMIRTAL_SANITIZE=address,undefined >/dev/null
cmake --build build/sanitize -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$JOBS"

echo "== Python tests against the extension built with the sanitizers"
cmake -S . -B build/sanitize-python -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRTAL_PYTHON=ON \
  -DMIRTAL_SANITIZE=address,undefined -DPython_EXECUTABLE="$(command -v python3)" >/dev/null
cmake --build build/sanitize-python -j "$JOBS" --target _mirtal
python3 -m pip install -q --disable-pip-version-check numpy pytest
# The interpreter itself is not instrumented: leaks of its own are not ours to report.
(cd tests/python && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
  LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" \
  PYTHONPATH="$PWD/../../build/sanitize-python/python:$PWD/../../python" python3 -m pytest -q -p no:cacheprovider)

for python in "${pythons[@]}"; do
  echo "== Python tests with $("$python" --version)"
  "$python" -m pip install -q --disable-pip-version-check ".[test]"
  # --- The networks' cross-check against PyTorch (tests/python/test_nn_torch.py, skipped without
  # torch). The CPU wheel of torch 2.13.0 is on this machine's disk for CPython 3.11 only; for any
  # other interpreter pip would download a CUDA build of several gigabytes, so it is not installed.
  if [ "$("$python" -c 'import sys; print(sys.implementation.name, *sys.version_info[:2])')" = "cpython 3 11" ]; then
    "$python" -m pip install -q --disable-pip-version-check "torch==2.13.0"
  fi
  # ---
  (cd tests/python && "$python" -m pytest -q -p no:cacheprovider)
done

# ---- Hardening: fuzz smoke runs and the leak check (see scripts/fuzz.sh, scripts/leak_check.py;
# the Python fuzzer, tests/python/test_fuzz_env.py, runs with the suites above) ----
echo "== Fuzz targets, a short run of each (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
if command -v clang++ >/dev/null; then
  ./scripts/fuzz.sh --smoke
else
  echo "note: clang++ not found; fuzz smoke runs skipped"
fi
echo "== Leak check: every method and its error paths, 10^5 calls each"
python3 scripts/leak_check.py
# ---- end of the hardening block ----
