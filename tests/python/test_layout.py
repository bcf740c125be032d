"""The layering that docs/architecture.md states is the one the #include lines follow: a new
include that runs upward (or sideways into a folder the table does not list) fails here, and the
table is changed with the code."""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
TABLE_ROW = re.compile(r"^\| `core/([\w/]+)` \| (.+) \|$")
INCLUDE = re.compile(r'^#include "([\w/]+)/[\w.]+"', re.M)


def stated_uses():
    """Each core folder and the core folders it may include, from the architecture table."""
    uses = {}
    for line in (ROOT / "docs" / "architecture.md").read_text().splitlines():
        match = TABLE_ROW.match(line)
        if match:
            uses[match.group(1)] = set(re.findall(r"`([\w/]+)`", match.group(2)))
    return uses


def folder_of(include_folder, folders):
    """The listed folder an include path belongs to (its deepest listed ancestor)."""
    parts = include_folder.split("/")
    for end in range(len(parts), 0, -1):
        if "/".join(parts[:end]) in folders:
            return "/".join(parts[:end])
    return None


def test_core_includes_follow_the_stated_layers():
    uses = stated_uses()
    assert {"engine", "search", "vec"} <= uses.keys()
    upward = []
    for source in sorted((ROOT / "core").rglob("*.[ch]*")):
        own = folder_of(str(source.parent.relative_to(ROOT / "core")), uses)
        assert own is not None, f"{source}: its folder is not in docs/architecture.md's table"
        for included in INCLUDE.findall(source.read_text()):
            target = folder_of(included, uses)
            if target is not None and target != own and target not in uses[own]:
                upward.append(f"{source.relative_to(ROOT)} includes {included}/ ({target})")
    assert not upward, "\n".join(upward)
