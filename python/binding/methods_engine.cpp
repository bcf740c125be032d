// Running a deal: reset, step, legal actions, rewards, observation and random play.
#include <cmath>

#include "arrays.h"
#include "engine/actions.h"
#include "engine/bidding.h"
#include "engine/deal.h"
#include "engine/play_observation.h"
#include "engine/scoring.h"
#include "methods.h"
#include "search/rollout.h"

namespace mirtal::py {

namespace {

PyObject* observation_of(const EnvCore& env) {
  float values[kPlayObservationSize];
  encode_play_observation(env.state, env.history, values);
  return float_list(values, kPlayObservationSize);
}

PyObject* legal_list(const GameState& state) { return int_list_of_set(legal_action_set(state)); }

}  // namespace

PyObject* env_reset(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  EnvCore& env = core_of(self);
  env.state = random_deal(env.rng);
  env.history.clear();
  env.dede_initialised = false;
  env.smart_initialised = false;
  Ref observation(observation_of(env));
  if (!observation) return nullptr;
  Ref legal(legal_list(env.state));
  if (!legal) return nullptr;
  return PyTuple_Pack(2, observation.get(), legal.get());
}

bool step_allowed(const GameState& state, uint8_t action) {
  if (state.phase == kDone) {
    raise_internal("Cannot step a terminal state");
    return false;
  }
  if (!is_legal_action(state, action)) {
    raise_value("Illegal action: " + std::to_string(action));
    return false;
  }
  return true;
}

PyObject* recorded_step(EnvCore& env, uint8_t action) {
  return guarded([&]() -> PyObject* {
    const int team = team_of(env.state.current_player);
    step_recorded(env.state, env.history, action);
    const bool done = env.state.phase == kDone;
    const float reward = done ? deal_score(env.state)[team] : 0.0f;
    Ref result(PyTuple_New(4));
    if (!result) return nullptr;
    PyObject* const items[4] = {observation_of(env), float_object(reward),
                                Py_NewRef(done ? Py_True : Py_False), legal_list(env.state)};
    for (int i = 0; i < 4; ++i) PyTuple_SET_ITEM(result.get(), i, items[i]);
    for (PyObject* item : items)
      if (!item) return nullptr;
    return result.release();
  });
}

PyObject* env_step(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  std::optional<Hold> hold;
  uint8_t action;
  if (!held_uint_argument(self, Access::kExclusive, "step", "action", args, nargs, kwnames, hold,
                          action))
    return nullptr;
  EnvCore& env = core_of(self);
  return step_allowed(env.state, action) ? recorded_step(env, action) : nullptr;
}

PyObject* play_action(PyObject* self, PyObject* action_object) {
  Hold hold(self, Access::kExclusive);
  uint8_t action;
  if (!hold.ok() || !to_uint(action_object, "action", action)) return nullptr;
  EnvCore& env = core_of(self);
  if (!step_allowed(env.state, action)) return nullptr;
  return guarded([&]() -> PyObject* {
    step_recorded(env.state, env.history, action);
    return PyBool_FromLong(env.state.phase == kDone);
  });
}

PyObject* env_current_player(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? PyLong_FromLong(core_of(self).state.current_player) : nullptr;
}

PyObject* env_phase(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? PyLong_FromLong(core_of(self).state.phase) : nullptr;
}

PyObject* env_is_terminal(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? PyBool_FromLong(core_of(self).state.phase == kDone) : nullptr;
}

PyObject* env_legal_actions(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? legal_list(core_of(self).state) : nullptr;
}

PyObject* env_legal_action_mask(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  if (!hold.ok()) return nullptr;
  const uint64_t legal = legal_action_set(core_of(self).state);
  float mask[kNumBidActions];
  for (int a = 0; a < kNumBidActions; ++a) mask[a] = (legal >> a & 1) ? 1.0f : 0.0f;
  return float32_array(mask, kNumBidActions);
}

PyObject* env_rewards(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? float_list(final_rewards(core_of(self).state)) : nullptr;
}

PyObject* env_deal_outcome(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? float_list(deal_outcome(core_of(self).state)) : nullptr;
}

PyObject* env_get_observation(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? observation_of(core_of(self)) : nullptr;
}

PyObject* observe_into(PyObject* self, PyObject* observation, PyObject* mask) {
  OutArray values, legal;
  if (!values.acquire(observation, "observation", kNpyFloat32, kPlayObservationSize,
                      "float32 array of 415") ||
      (mask != Py_None &&
       !legal.acquire(mask, "mask", kNpyInt8, kNumBidActions, "int8 array of 43")))
    return nullptr;
  Hold hold(self, Access::kShared);
  if (!hold.ok()) return nullptr;
  const EnvCore& env = core_of(self);
  encode_play_observation(env.state, env.history, static_cast<float*>(values.data()));
  if (mask != Py_None) {
    const uint64_t set = legal_action_set(env.state);
    auto* out = static_cast<int8_t*>(legal.data());
    for (int a = 0; a < kNumBidActions; ++a) out[a] = static_cast<int8_t>(set >> a & 1);
  }
  Py_RETURN_NONE;
}

PyObject* env_rollout(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  std::optional<Hold> hold;
  uint32_t n;
  if (!held_uint_argument(self, Access::kExclusive, "rollout", "n", args, nargs, kwnames, hold, n))
    return nullptr;
  EnvCore& env = core_of(self);
  float sums[2] = {0.0f, 0.0f};
  // A call that fails, or that Ctrl-C stops, leaves the generator as it found it.
  const Rng start = env.rng;
  const PlayoutsEnd end = without_interpreter_lock([&](const InterruptCheck& interrupt) {
    return sum_playouts(env.state, env.rng, n, sums, interrupt);
  });
  if (end != PlayoutsEnd::kDone) env.rng = start;
  if (end == PlayoutsEnd::kNoLegalCard) return raise_internal("cannot sample empty range");
  if (end == PlayoutsEnd::kInterrupted) return nullptr;
  const float count = static_cast<float>(n);
  const float averages[2] = {sums[0] / count, sums[1] / count};
  return float_list(averages, 2);
}

PyObject* env_action_random(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  EnvCore& env = core_of(self);
  const uint64_t legal = legal_action_set(env.state);
  if (!legal) return raise_internal("cannot sample empty range");
  return PyLong_FromLong(random_member(env.rng, legal));
}

}  // namespace mirtal::py
