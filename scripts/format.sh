#!/usr/bin/env bash
# Formats the C++ sources with clang-format (.clang-format) and sorts the Python imports with ruff
# (pyproject.toml), in place; `scripts/test.sh lint` then reports what is left to fix by hand. The
# tools are the pinned ones of the "lint" extra, installed into build/venvs/lint.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/tool_venv.sh
tool_venv build/venvs/lint lint
git ls-files -z '*.cpp' '*.h' | xargs -0 build/venvs/lint/bin/clang-format -i
build/venvs/lint/bin/ruff check --select I --fix --quiet .
