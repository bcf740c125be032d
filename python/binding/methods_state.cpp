// Reading the state, saving and restoring it, analysis set-up, names and notation.
#include <cstring>

#include "arrays.h"
#include "engine/bidding.h"
#include "engine/card.h"
#include "engine/cfn.h"
#include "engine/setup.h"
#include "engine/state_check.h"
#include "methods.h"

namespace mirtal::py {

namespace {

PyObject* byte_pair(const uint8_t pair[2]) { return Py_BuildValue("[ii]", pair[0], pair[1]); }

template <class Read>
PyObject* read_state(PyObject* self, Read read) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? read(core_of(self).state) : nullptr;
}

bool card_in_range(int card) {
  if (card < kNumCards) return true;
  raise_internal("card index out of range: " + std::to_string(card));
  return false;
}

PyObject* str_of(const std::string& text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// The four hands of deal_with_hands: lists of card indices 0..31.
bool read_hands(PyObject* object, CardSet hands[4]) {
  Ref items = sequence_items(object, "hands");
  if (!items) return false;
  if (PyTuple_GET_SIZE(items.get()) != 4) return raise_value("Need exactly 4 hands"), false;
  for (int seat = 0; seat < 4; ++seat) {
    Ref cards = sequence_items(PyTuple_GET_ITEM(items.get(), seat), "hands");
    if (!cards) return false;
    hands[seat] = 0;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(cards.get()); ++i) {
      uint8_t card;
      if (!to_uint(PyTuple_GET_ITEM(cards.get(), i), "hands", card)) return false;
      if (card >= kNumCards)
        return raise_value("Invalid card index: " + std::to_string(card)), false;
      hands[seat] |= card_bit(card);
    }
  }
  return true;
}

}  // namespace

PyObject* env_get_state_bytes(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) {
    return uint8_array(reinterpret_cast<const uint8_t*>(&s), kStateBytes);
  });
}

PyObject* env_set_state_bytes(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const names[] = {"bytes"};
  PyObject* arg;
  if (!bind_arguments("set_state_bytes", names, 1, args, nargs, kwnames, &arg)) return nullptr;
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  return guarded([&]() -> PyObject* {
    std::vector<uint8_t> bytes;
    if (!to_byte_list(arg, "bytes", bytes)) return nullptr;
    if (bytes.size() != kStateBytes) return raise_value("Invalid state bytes length");
    GameState state;
    std::memcpy(&state, bytes.data(), kStateBytes);
    // The engine reads seats, cards and counters as table indices: refuse what play never makes.
    const std::string fault = state_fault(state);
    if (!fault.empty()) return raise_value("Invalid state bytes: " + fault);
    core_of(self).state = state;
    Py_RETURN_NONE;
  });
}

PyObject* env_get_hands(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) -> PyObject* {
    Ref list(PyList_New(4));
    if (!list) return nullptr;
    for (int seat = 0; seat < 4; ++seat) {
      PyObject* hand = int_list_of_set(s.hands[seat]);
      if (!hand) return nullptr;
      PyList_SET_ITEM(list.get(), seat, hand);
    }
    return list.release();
  });
}

PyObject* env_get_contract(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) -> PyObject* {
    if (s.bid_value == 0 && s.phase == kBidding) return PyDict_New();
    const Contract& c = s.contract;
    return Py_BuildValue("{s:i,s:i,s:i,s:i}", "trump", c.trump, "value", c.value * 10, "team",
                         c.team, "coinche", c.coinche);
  });
}

PyObject* env_get_current_trick(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) {
    auto slot = [&](int seat) { return s.trick[seat] == kNoCard ? -1 : int{s.trick[seat]}; };
    return Py_BuildValue("[iiii]", slot(0), slot(1), slot(2), slot(3));
  });
}

PyObject* env_get_played_cards(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) { return int_list_of_set(s.played); });
}

PyObject* env_get_points(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) { return byte_pair(s.points); });
}

PyObject* env_get_tricks_won(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) { return byte_pair(s.tricks_won); });
}

PyObject* env_get_belote(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) { return byte_pair(s.belote); });
}

PyObject* env_get_dealer(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) { return PyLong_FromLong(s.dealer); });
}

PyObject* env_get_trick_lead(PyObject* self, PyObject*) {
  return read_state(self, [](const GameState& s) { return PyLong_FromLong(s.trick_leader); });
}

PyObject* env_card_name(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const names[] = {"card_idx"};
  PyObject* arg;
  uint8_t card;
  if (!bind_arguments("card_name", names, 1, args, nargs, kwnames, &arg) ||
      !to_uint(arg, "card_idx", card) || !card_in_range(card))
    return nullptr;
  return guarded([&] { return str_of(card_name(card)); });
}

PyObject* env_action_name(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const names[] = {"action", "phase"};
  PyObject* bound[2];
  uint8_t action, phase;
  if (!bind_arguments("action_name", names, 2, args, nargs, kwnames, bound) ||
      !to_uint(bound[0], "action", action) || !to_uint(bound[1], "phase", phase) ||
      (phase != 0 && !card_in_range(action)))
    return nullptr;
  return guarded([&] { return str_of(action_name(action, phase)); });
}

PyObject* env_deal_with_hands(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const names[] = {"dealer", "hands"};
  PyObject* bound[2];
  uint8_t dealer;
  if (!bind_arguments("deal_with_hands", names, 2, args, nargs, kwnames, bound) ||
      !to_uint(bound[0], "dealer", dealer))
    return nullptr;
  CardSet hands[4];
  if (!read_hands(bound[1], hands)) return nullptr;
  // The dealer picks the seat to act and is a seat letter in the notation.
  if (dealer > 3) return raise_value("Invalid dealer: " + std::to_string(dealer));
  return new_env(deal_from_hands(hands, dealer));
}

PyObject* env_set_contract(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const names[] = {"trump", "value", "team", "coinche"};
  PyObject* bound[4];
  if (!bind_arguments("set_contract", names, 4, args, nargs, kwnames, bound)) return nullptr;
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  uint8_t trump, team, coinche;
  uint16_t value;
  if (!to_uint(bound[0], "trump", trump) || !to_uint(bound[1], "value", value) ||
      !to_uint(bound[2], "team", team) || !to_uint(bound[3], "coinche", coinche))
    return nullptr;
  // Trump and team index the engine's tables; a coinche level above 2 cannot be scored, nor a
  // value the auction never makes (stored in tens, truncated: 85 is 80).
  if (trump > 3) return raise_value("Invalid trump: " + std::to_string(trump));
  if (!is_contract_value(value / 10)) return raise_value("Invalid value: " + std::to_string(value));
  if (team > 1) return raise_value("Invalid team: " + std::to_string(team));
  if (coinche > 2) return raise_value("Invalid coinche: " + std::to_string(coinche));
  GameState state = core_of(self).state;
  set_contract(state, trump, value, team, coinche);
  // Play is of a contract, and a passed-out deal has none: any other pairing would write a
  // line of notation that reads back as another position, or as none.
  if (const std::string fault = contract_fault(state); !fault.empty())
    return raise_value("Invalid value: " + std::to_string(value) + " (" + fault + ")");
  core_of(self).state = state;
  Py_RETURN_NONE;
}

PyObject* env_set_phase_playing(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  GameState state = core_of(self).state;
  set_phase_playing(state);
  // Moving the lead under a trick already in progress, or reopening a finished deal,
  // would leave cards the engine cannot play from.
  const std::string fault = state_fault(state);
  if (!fault.empty()) return raise_value("Cannot start play from this position: " + fault);
  core_of(self).state = state;
  Py_RETURN_NONE;
}

PyObject* env_get_bid_history(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  if (!hold.ok()) return nullptr;
  const auto& bids = core_of(self).history.bids;
  Ref list(PyList_New(static_cast<Py_ssize_t>(bids.size())));
  if (!list) return nullptr;
  for (size_t i = 0; i < bids.size(); ++i) {
    PyObject* pair = Py_BuildValue("(ii)", bids[i].seat, bids[i].action);
    if (!pair) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair);
  }
  return list.release();
}

PyObject* env_to_cfn(PyObject* self, PyObject*) {
  return read_state(self,
                    [](const GameState& s) { return guarded([&] { return str_of(to_cfn(s)); }); });
}

PyObject* env_from_cfn(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const names[] = {"cfn"};
  PyObject* arg;
  if (!bind_arguments("from_cfn", names, 1, args, nargs, kwnames, &arg)) return nullptr;
  if (!PyUnicode_Check(arg)) {
    PyErr_Format(PyExc_TypeError, "argument 'cfn' must be str, not %.200s", Py_TYPE(arg)->tp_name);
    return nullptr;
  }
  Py_ssize_t size;
  const char* text = PyUnicode_AsUTF8AndSize(arg, &size);
  if (!text) return nullptr;
  return guarded([&]() -> PyObject* {
    CfnReading reading = from_cfn(std::string_view(text, static_cast<size_t>(size)));
    if (!reading.error.empty()) return raise_value(reading.error);
    PyObject* env = new_env(reading.state);
    if (env) core_of(env).history = std::move(reading.history);
    return env;
  });
}

PyObject* env_repr(PyObject* self) {
  return read_state(
      self, [](const GameState& s) { return guarded([&] { return str_of(debug_text(s)); }); });
}

}  // namespace mirtal::py
