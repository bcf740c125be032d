"""The browser table in headless Chromium, driven by Playwright: a whole deal by clicks against the
heuristic player, illegal cards that cannot be played, a hint, undo, the saved record replaying to
the final position, a second tab with a table of its own, and the next deal of the match. The screenshot goes to $MIRTAL_SCREENSHOT (the reference's image: docs/table.png),
else to build/artifacts/table.png."""
import json
import os
import pathlib
import shutil
import threading

import pytest

from mirtal import record, server

sync_api = pytest.importorskip("playwright.sync_api", reason="pip install playwright")
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
pytestmark = [pytest.mark.tool,
              pytest.mark.skipif(CHROMIUM is None, reason="chromium is not installed")]
ROOT = pathlib.Path(__file__).resolve().parents[2]
SEED = 11  # the agents bid on this deal: there is play to click through


@pytest.fixture
def page(monkeypatch):
    serving = server.Server("127.0.0.1", 0)
    threading.Thread(target=serving.serve_forever, daemon=True).start()
    # Neither Playwright's driver nor the browser may inherit a sanitizer runtime preloaded into
    # the test interpreter.
    for name in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        monkeypatch.delenv(name, raising=False)
    with sync_api.sync_playwright() as playwright:
        browser = playwright.chromium.launch(executable_path=CHROMIUM,
                                             args=["--no-sandbox", "--disable-gpu"])
        context = browser.new_context(viewport={"width": 1280, "height": 640},
                                      base_url=serving.url)
        tab = context.new_page()
        errors = []
        tab.on("pageerror", lambda error: errors.append(str(error)))
        tab.goto(serving.url)
        yield tab
        browser.close()
        assert not errors
    serving.shutdown()
    serving.server_close()


def in_hand(card):
    return f'#seat-S .card[data-card="{card}"]'


CARD_NAMES = "cards => cards.map(c => c.dataset.card)"


def hand(tab):
    return tab.locator("#seat-S .hand .card").evaluate_all(CARD_NAMES)


def view(tab):
    key = tab.evaluate("sessionStorage.getItem('mirtal-table')")
    return tab.request.get(f"/api/tables/{key}").json()


def click(tab, selector):
    """Clicks and waits for the page to draw the answer (the clicked element replaced)."""
    element = tab.query_selector(selector)
    element.click()
    element.wait_for_element_state("hidden")


def wait_turn(tab):
    """Until S may click (a legal card or a call) or the deal is over."""
    tab.wait_for_selector("#seat-S .card.legal, #calls button, #end:not([hidden])", timeout=30000)


def test_a_deal_by_clicks(page):
    tab = page
    tab.select_option("select[name=opponents]", "heuristic")
    tab.select_option("select[name=partner]", "heuristic")
    tab.fill("input[name=seed]", str(SEED))
    tab.click("#start")
    wait_turn(tab)
    while tab.locator("#calls button").count():
        click(tab, "#calls button[data-call=pass]")
        wait_turn(tab)
    assert view(tab)["phase"] == "playing"

    # Illegal cards are disabled, and a click on one plays nothing.
    state = view(tab)
    held = hand(tab)
    enabled = tab.locator("#seat-S .card:not([disabled])").evaluate_all(CARD_NAMES)
    assert sorted(enabled) == sorted(state["legal"])
    illegal = [c for c in held if c not in state["legal"]]
    if illegal:
        tab.locator(in_hand(illegal[0])).click(force=True)
        assert hand(tab) == held and view(tab)["yourTurn"]

    tab.click("#hint")
    tab.locator("#message", has_text="hint (").wait_for()  # (the page forbids eval)

    # Undo takes back the card just played.
    first = state["legal"][0]
    click(tab, in_hand(first))
    assert first not in hand(tab)
    tab.click("#undo")
    tab.wait_for_selector(in_hand(first))
    assert hand(tab) == held

    shot = pathlib.Path(os.environ.get("MIRTAL_SCREENSHOT") or ROOT / "build/artifacts/table.png")
    shot.parent.mkdir(parents=True, exist_ok=True)
    taken = False
    while True:
        wait_turn(tab)
        if tab.locator("#end:not([hidden])").count():
            break
        legal = view(tab)["legal"]
        if not taken and len(hand(tab)) <= 7 and view(tab)["trick"]:
            tab.screenshot(path=str(shot))  # mid-deal: a trick on the table, S to play
            taken = True
        click(tab, in_hand(legal[-1]))
    if not taken:
        tab.screenshot(path=str(shot))
    final = view(tab)
    assert final["phase"] == "over" and sum(final["tricks"]) == 8
    assert tab.locator("#result").inner_text().startswith(final["contract"])

    # The record behind the page's "Save record" link replays to the final position.
    saved = tab.request.get(tab.locator("#download").get_attribute("href"))
    game = record.loads(json.dumps(saved.json()))
    assert isinstance(game, record.MatchGame) and len(game.deals) == 1
    assert game.deals[0].replay().to_cfn() == final["cfn"]
    assert game.score == final["score"] == final["dealScore"]
    assert shot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    # Another tab is another table.
    other = tab.context.new_page()
    other.goto(tab.url)
    other.click("#start")
    other.wait_for_selector("#board:not([hidden])")
    key = "sessionStorage.getItem('mirtal-table')"
    assert other.evaluate(key) not in (None, tab.evaluate(key))
    assert view(tab)["cfn"] == final["cfn"]

    # The match goes on with the next dealer; the score stays.
    tab.click("#next")
    wait_turn(tab)
    second = view(tab)
    assert second["deal"] == 2 and second["dealer"] == (final["dealer"] + 1) % 4
    assert second["score"] == final["score"]
