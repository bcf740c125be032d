"""The browser table: a local web server (the standard library's) where a person plays a seat or a
team against agents, one table per browser tab.

The page and its two assets are files of this package, served from a fixed list of names: no
request path ever reaches the file system. The agents think on worker threads, one action at a
time; the page reads the table's last view without waiting for them. A bad request gets a 4xx
answer with a message and changes nothing.

Only this machine can connect unless told otherwise (127.0.0.1); requests must name this server
in their Host header (so that a web page elsewhere cannot reach it through a renamed address), and
requests that change anything must carry JSON (so that a form on another site cannot send one).
"""
from __future__ import annotations

import ipaddress
import json
import secrets
import sys
import threading
from concurrent.futures import ThreadPoolExecutor
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from importlib import resources
from typing import Any
from urllib.parse import parse_qs, urlsplit

from . import agents, cards, deal, record, table, viewer

MAX_BODY = 16 << 10
MAX_TABLES = 64  # the oldest table goes when a new one would exceed this
THINKERS = 4  # threads for the agents of every table
STATIC = {"/": ("table.html", "text/html; charset=utf-8"),
          "/table.js": ("table.js", "text/javascript; charset=utf-8"),
          "/table.css": ("table.css", "text/css; charset=utf-8")}
PAGE_POLICY = "default-src 'self'; img-src 'self' data:; frame-src 'self'"
REPLAY_POLICY = "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'"


class BadRequest(Exception):
    def __init__(self, status: HTTPStatus, message: str):
        super().__init__(message)
        self.status = status


def _asset(name: str) -> bytes:
    return (resources.files("mirtal") / "web" / name).read_bytes()  # one part a step: Python 3.10


class Host:
    """One table and its view: the agents play on a worker thread, one action at a time, and the
    view is rebuilt after every change for the page to read without waiting."""

    def __init__(self, table_: table.Table, thinkers: ThreadPoolExecutor,
                 stopping: threading.Event):
        self.table = table_
        self._stopping = stopping  # set when the server closes: the agents stop between actions
        self.lock = threading.Lock()  # held by whoever changes the table
        self.thinking = False
        self.message = ""
        self.failure = ""
        self._thinkers = thinkers
        self.view = self._build_view()
        self._wake_agents()

    def change(self, action: str, body: dict) -> None:
        """A request of the person: "act", "undo", "hint", "next"; BadRequest if refused."""
        busy = BadRequest(HTTPStatus.CONFLICT, "the agents are playing: wait for your turn")
        if self.thinking:  # answered at once, without waiting for the agent's search to end
            raise busy
        with self.lock:
            if self.thinking:
                raise busy
            try:
                self.message = self._apply(action, body)
            except table.Refused as error:
                raise BadRequest(HTTPStatus.CONFLICT, str(error)) from None
            finally:
                self.view = self._build_view()
        self._wake_agents()

    def _apply(self, action: str, body: dict) -> str:
        game = self.table
        if action == "act":
            typed = body.get("action")
            if not isinstance(typed, str):
                raise BadRequest(HTTPStatus.BAD_REQUEST, "expected {\"action\": \"As\"} or a call")
            game.play(game.parse(typed))
            return ""
        if action == "undo":
            game.undo()
            return "undone: back to your previous decision"
        if action == "hint":
            return game.hint(double_dummy=body.get("dd") is True)
        if action == "next":
            game.next_deal()
            return ""
        raise BadRequest(HTTPStatus.NOT_FOUND, f"no such request: {action}")

    def _wake_agents(self) -> None:
        with self.lock:
            if self.thinking or self.table.deal_over or self.table.humans_turn:
                return
            self.thinking = True
            self.view = self._build_view()
        self._thinkers.submit(self._think)

    def _think(self) -> None:
        try:
            while not self._stopping.is_set():
                with self.lock:
                    if not self.table.deal.play_agent():
                        self.thinking = False
                        self.view = self._build_view()
                        return
                    self.view = self._build_view()
        except Exception as error:  # an agent that failed: the page says so
            with self.lock:
                self.thinking = False
                self.failure = f"{type(error).__name__}: {error}"
                self.view = self._build_view()

    def _build_view(self) -> dict:
        return view(self.table, self.thinking, self.message, self.failure)


def view(game: table.Table, thinking: bool = False, message: str = "", failure: str = "") -> dict:
    """What the page shows: the person's hands only (every hand once the deal is over)."""
    env = game.env
    over = game.deal_over
    if over:
        game.deal.finish()  # the last trick's winner is known at the end
    played = game.deal.record
    hands = env.get_hands()
    bidding = env.phase() == deal.BIDDING
    shown = range(4) if over else game.humans
    last = game.last_trick()
    data: dict[str, Any] = {
        "seats": list(cards.SEATS), "humans": list(game.humans),
        "players": [info.player for info in game.infos], "dealer": game.dealer,
        "phase": "over" if over else "bidding" if bidding else "playing",
        "toMove": game.to_move, "yourTurn": game.humans_turn and not thinking,
        "thinking": thinking, "message": message, "failure": failure,
        "hands": {cards.SEATS[s]: _sorted_hand(hands[s]) for s in shown},
        "dealt": [_sorted_hand(h) for h in game.hands_dealt] if over else None,
        "cardsLeft": [len(h) for h in hands],
        "legal": [name for _, name in game.legal()] if game.humans_turn and not thinking else [],
        "auction": [[s, cards.bid(a)] for s, a in played.bids],
        "contract": None if bidding else cards.contract(env.get_contract()),
        "trick": [[s, cards.card(c)] for s, c in game.trick()],
        "lastTrick": None if last is None else {
            "leader": last.leader, "cards": [cards.card(c) for c in last.cards],
            "winner": last.winner, "points": last.points},
        "tricks": env.get_tricks_won(), "points": env.get_points(),
        "deal": len(game.progress.game.deals) + 1, "target": game.setup.target,
        "score": game.score(), "dealScore": record.deal_score(env) if over else None,
        "matchOver": game.match_over, "cfn": env.to_cfn() if over else None,
        "canUndo": bool(game.decisions()) and not thinking,
    }
    if game.match_over and game.setup.target:
        winner = game.game_record().winner  # type: ignore[union-attr]
        data["winner"] = None if winner is None else cards.TEAMS[winner]
    return data


def _sorted_hand(hand: list[int]) -> list[str]:
    """Spades, hearts, diamonds, clubs; within a suit from the ace down."""
    return [cards.card(c) for c in sorted(hand, key=lambda c: (c // 8, -(c % 8)))]


class Tables:
    """The tables of the server by their unguessable id, the oldest dropped beyond a limit."""

    def __init__(self) -> None:
        self.hosts: dict[str, Host] = {}
        self.lock = threading.Lock()
        self.thinkers = ThreadPoolExecutor(THINKERS, thread_name_prefix="agents")
        self.stopping = threading.Event()

    def create(self, body: dict) -> tuple[str, Host]:
        setup = _setup(body)
        try:
            host = Host(table.Table(setup), self.thinkers, self.stopping)
        except (table.Refused, agents.AgentError) as error:
            raise BadRequest(HTTPStatus.BAD_REQUEST, str(error)) from None
        key = secrets.token_hex(12)
        with self.lock:
            while len(self.hosts) >= MAX_TABLES:
                self.hosts.pop(next(iter(self.hosts)))
            self.hosts[key] = host
        return key, host

    def get(self, key: str) -> Host:
        with self.lock:
            host = self.hosts.get(key)
        if host is None:
            raise BadRequest(HTTPStatus.NOT_FOUND, "no such table (the server may have restarted):"
                             " start a new one")
        return host


def _setup(body: dict) -> table.Setup:
    """The table's set-up from the page's form; BadRequest naming the field that is wrong."""
    known = {"human": str, "opponents": str, "partner": str, "bidder": str, "budget_ms": int,
             "target": int, "seed": int}
    values: dict[str, Any] = {}
    for key, value in body.items():
        kind = known.get(key)
        if kind is None:
            raise BadRequest(HTTPStatus.BAD_REQUEST, f"{key}: unknown field")
        if value is None:
            continue
        if not isinstance(value, kind) or isinstance(value, bool):
            raise BadRequest(HTTPStatus.BAD_REQUEST, f"{key}: expected {kind.__name__}")
        values[key] = value
    if not 0 <= values.get("budget_ms", 0) <= 10_000:
        raise BadRequest(HTTPStatus.BAD_REQUEST, "budget_ms: 0 .. 10000")
    if not 1 <= values.get("target", 1) <= 100_000:
        raise BadRequest(HTTPStatus.BAD_REQUEST, "target: 1 .. 100000")
    if "seed" not in values:
        values["seed"] = secrets.randbits(63)
    elif not 0 <= values["seed"] < 1 << 63:
        raise BadRequest(HTTPStatus.BAD_REQUEST, "seed: 0 .. 2**63-1")
    return table.Setup(**values)


class Handler(BaseHTTPRequestHandler):
    server: Server
    protocol_version = "HTTP/1.1"

    def log_message(self, format: str, *args: Any) -> None:
        if self.server.verbose:
            super().log_message(format, *args)

    def do_GET(self) -> None:
        self._answer(self._get)

    def do_POST(self) -> None:
        self._answer(self._post)

    def _answer(self, route) -> None:
        try:
            self._check_host()
            route(urlsplit(self.path))
        except BadRequest as error:
            self._json({"error": str(error)}, error.status)
        except Exception as error:  # a fault of ours: say so, keep serving
            self._json({"error": f"internal error: {type(error).__name__}: {error}"},
                       HTTPStatus.INTERNAL_SERVER_ERROR)

    def _check_host(self) -> None:
        allowed = self.server.allowed_hosts
        if allowed is not None and self.headers.get("Host", "").lower() not in allowed:
            raise BadRequest(HTTPStatus.MISDIRECTED_REQUEST, "unexpected Host header: this "
                             f"server answers at {' or '.join(sorted(allowed))} only")

    def _get(self, url) -> None:
        if url.path in STATIC:
            name, kind = STATIC[url.path]
            self._send(_asset(name), kind, policy=PAGE_POLICY)
            return
        parts = url.path.strip("/").split("/")
        if parts == ["api", "agents"]:
            players = [n for n in agents.available("player") if not agents.PLAYERS[n].loader]
            self._json({"players": players,
                        "fair": [n for n in players if not agents.PLAYERS[n].sees_all_hands],
                        "bidders": [n for n in agents.available("bidder")
                                    if not agents.BIDDERS[n].loader],
                        "strongest": agents.strongest_fair_player()})
            return
        if len(parts) == 3 and parts[:2] == ["api", "tables"]:
            self._json(self.server.tables.get(parts[2]).view)
            return
        if len(parts) == 4 and parts[:2] == ["api", "tables"] and parts[3] == "record":
            host = self.server.tables.get(parts[2])
            with host.lock:
                text = record.dumps(host.table.game_record())
            self._send(text.encode(), "application/json",
                       extra={"Content-Disposition": 'attachment; filename="mirtal-game.json"'})
            return
        if len(parts) == 4 and parts[:2] == ["api", "tables"] and parts[3] == "replay":
            self._replay(self.server.tables.get(parts[2]), parse_qs(url.query))
            return
        raise BadRequest(HTTPStatus.NOT_FOUND, "not found")

    def _replay(self, host: Host, query: dict) -> None:
        """The viewer's page of a finished deal (`?deal=N`, from 1; the last one by default)."""
        with host.lock:
            deals = list(host.table.progress.game.deals)
            if host.table.deal_over:
                deals.append(host.table.current_game())
        asked = query.get("deal", [str(len(deals))])[0]
        if not asked.isdigit() or not 1 <= int(asked) <= len(deals):
            raise BadRequest(HTTPStatus.NOT_FOUND, "no finished deal of that number")
        page = viewer.page(deals[int(asked) - 1].replay().to_cfn())
        self._send(page.encode(), "text/html; charset=utf-8", policy=REPLAY_POLICY)

    def _post(self, url) -> None:
        body = self._body()
        parts = url.path.strip("/").split("/")
        tables = self.server.tables
        if parts == ["api", "tables"]:
            key, host = tables.create(body)
            self._json({"id": key, **host.view}, HTTPStatus.CREATED)
            return
        if len(parts) == 4 and parts[:2] == ["api", "tables"]:
            host = tables.get(parts[2])
            host.change(parts[3], body)
            self._json(host.view)
            return
        raise BadRequest(HTTPStatus.NOT_FOUND, "not found")

    def _body(self) -> dict:
        kind = self.headers.get("Content-Type", "").split(";")[0].strip().lower()
        if kind != "application/json":
            raise BadRequest(HTTPStatus.UNSUPPORTED_MEDIA_TYPE, "send JSON (application/json)")
        length = self.headers.get("Content-Length", "")
        if not length.isdigit():
            raise BadRequest(HTTPStatus.LENGTH_REQUIRED, "Content-Length required")
        if int(length) > MAX_BODY:
            raise BadRequest(HTTPStatus.REQUEST_ENTITY_TOO_LARGE, "request too large")
        raw = self.rfile.read(int(length))
        try:
            body = json.loads(raw.decode("utf-8")) if raw else {}
        except (UnicodeDecodeError, ValueError, RecursionError):
            raise BadRequest(HTTPStatus.BAD_REQUEST, "the body is not JSON") from None
        if not isinstance(body, dict):
            raise BadRequest(HTTPStatus.BAD_REQUEST, "the body is not a JSON object")
        return body

    def _json(self, value: Any, status: HTTPStatus = HTTPStatus.OK) -> None:
        self._send(json.dumps(value).encode(), "application/json", status)

    def _send(self, body: bytes, kind: str, status: HTTPStatus = HTTPStatus.OK,
              policy: str = "default-src 'none'", extra: dict | None = None) -> None:
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Content-Security-Policy", policy)
        self.send_header("Referrer-Policy", "no-referrer")
        for key, value in (extra or {}).items():
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, host: str = "127.0.0.1", port: int = 8000, verbose: bool = False):
        super().__init__((host, port), Handler)
        self.tables = Tables()
        self.verbose = verbose
        port = self.server_address[1]
        self.allowed_hosts = ({f"{name}:{port}" for name in ("127.0.0.1", "localhost", "[::1]")}
                              if is_loopback(host) else None)

    @property
    def url(self) -> str:
        host, port = self.server_address[:2]
        name = host.decode() if isinstance(host, bytes) else host
        return f"http://{name}:{port}/"

    def server_close(self) -> None:
        super().server_close()
        self.tables.stopping.set()
        self.tables.thinkers.shutdown(wait=False, cancel_futures=True)


def is_loopback(host: str) -> bool:
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return host == "localhost"


def serve(host: str = "127.0.0.1", port: int = 8000, verbose: bool = False) -> None:
    """Serves until interrupted."""
    server = Server(host, port, verbose)
    if not is_loopback(host):
        print(f"warning: listening on {host}, not only this machine: anyone who can reach it on "
              f"port {server.server_address[1]} can open tables here", file=sys.stderr)
    print(f"mirtal table: {server.url} (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:  # the way to stop it
        print("stopped", file=sys.stderr)
    finally:
        server.server_close()
