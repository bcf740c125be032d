# Sourced by scripts/test.sh and scripts/format.sh. tool_venv DIR EXTRA...: a virtual environment
# at DIR holding the requirements of those extras of pyproject.toml (not the package itself),
# installed with pip when DIR is new or the requirements changed.
tool_venv() {
  local dir=$1 wanted
  shift
  wanted=$(python3 - "$@" <<'PY'
import re, sys
text = open("pyproject.toml").read()
for extra in sys.argv[1:]:
    listed = re.search(r"^%s = \[(.*?)\]" % re.escape(extra), text, re.M | re.S).group(1)
    print("\n".join(re.findall(r'"([^"]+)"', listed)))
PY
  )
  [ -x "$dir/bin/python" ] && [ "$(cat "$dir/requirements.txt" 2>/dev/null)" = "$wanted" ] && return
  python3 -m venv "$dir"
  printf '%s\n' "$wanted" >"$dir/wanted.txt"
  "$dir/bin/python" -m pip install -q -r "$dir/wanted.txt"
  mv "$dir/wanted.txt" "$dir/requirements.txt"
}
