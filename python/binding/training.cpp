#include "training.h"

#include <charconv>
#include <string_view>
#include <variant>

#include "arrays.h"
#include "belief/belief_obs.h"
#include "belief_targets.h"
#include "bid/bid_obs.h"
#include "env_object.h"
#include "play/dmc_obs.h"
#include "vec/rollout_values.h"

namespace mirtal::py {

namespace {

bool is_env(PyObject* object, const char* function) {
  if (PyObject_TypeCheck(object, &env_type)) return true;
  PyErr_Format(PyExc_TypeError, "%s() argument 'env' must be Env, not %.100s", function,
               Py_TYPE(object)->tp_name);
  return false;
}

// The agent name of a str argument, or `fallback` when the argument is absent; false with the
// exception set.
bool name_argument(PyObject* object, std::string_view fallback, std::string_view& name) {
  name = fallback;
  if (!object) return true;
  Py_ssize_t size;
  const char* text = PyUnicode_Check(object) ? PyUnicode_AsUTF8AndSize(object, &size) : nullptr;
  if (!text) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "agent names must be str");
    return false;
  }
  name = std::string_view(text, static_cast<size_t>(size));
  return true;
}

// The agent of `role` named by a str argument, or the default when the argument is absent.
const SeatAgent* agent_argument(PyObject* object, AgentRole role, const char* fallback) {
  std::string_view name;
  if (!name_argument(object, fallback, name)) return nullptr;
  const SeatAgent* agent = find_seat_agent(name, role);
  if (!agent)
    raise_value("unknown " + std::string(role == AgentRole::kBidder ? "bidder" : "card player") +
                " '" + std::string(name) + "'; available: " + seat_agent_names(role));
  return agent;
}

PyObject* pair(PyObject* first, PyObject* second) {
  Ref a(first), b(second);
  if (!a || !b) return nullptr;
  return PyTuple_Pack(2, a.get(), b.get());
}

using RolloutPlayers = std::variant<std::monostate, SeatAgentPlayer, DmcPlayer, DedePlayer>;

// The card player of the play-outs named by a str argument (heuristic by default), made in
// `players`: a seat agent, "dmc" (the Env's card network) or "dede:N" (dede solving N worlds
// a card); null with the exception set.
RolloutPlayer* rollout_player(PyObject* object, EnvCore& env, RolloutPlayers& players) {
  std::string_view name;
  if (!name_argument(object, "heuristic", name)) return nullptr;
  if (name == "dmc") {
    if (!env.dmc_net) {
      raise_runtime(
          "_rollout_values: player 'dmc' plays the Env's card network: call "
          "load_dmc_model() first");
      return nullptr;
    }
    return &players.emplace<DmcPlayer>(*env.dmc_net);
  }
  if (name.starts_with("dede:")) {
    uint32_t worlds = 0;
    const auto count = name.substr(5);
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), worlds);
    if (error != std::errc{} || end != count.data() + count.size() || worlds == 0 ||
        worlds > 10'000) {
      raise_value("_rollout_values: player 'dede:N' takes a count of worlds 1..10000");
      return nullptr;
    }
    return &players.emplace<DedePlayer>(worlds);
  }
  const SeatAgent* seat_agent = find_seat_agent(name, AgentRole::kPlayer);
  if (!seat_agent) {
    raise_value("unknown card player '" + std::string(name) +
                "'; available: " + seat_agent_names(AgentRole::kPlayer) + ", dmc, dede:N");
    return nullptr;
  }
  // A batch keeps the card beliefs these searches read; here dede keeps its own.
  if (keeps_beliefs(seat_agent->storage)) {
    if (name == "dede") return &players.emplace<DedePlayer>(seat_agent->default_worlds);
    raise_value("_rollout_values: card player '" + std::string(name) +
                "' needs card beliefs the play-outs do not keep; dede or dede:N do");
    return nullptr;
  }
  return &players.emplace<SeatAgentPlayer>(*seat_agent);
}

}  // namespace

PyObject* training_rollout_values(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
  const char* const names[] = {"env", "bidder", "player"};
  PyObject* bound[3] = {nullptr, nullptr, nullptr};
  if (!bind_arguments("_rollout_values", names, 3, 1, args, nargs, kwnames, bound) ||
      !is_env(bound[0], "_rollout_values"))
    return nullptr;
  const SeatAgent* bidder = agent_argument(bound[1], AgentRole::kBidder, "improved");
  if (!bidder) return nullptr;
  Hold hold(bound[0], Access::kExclusive);  // the card network's passes write its buffers
  if (!hold.ok()) return nullptr;
  EnvCore& env = core_of(bound[0]);
  RolloutPlayers players;
  RolloutPlayer* player = rollout_player(bound[2], env, players);
  if (!player) return nullptr;
  if (env.state.phase == kDone) return raise_runtime("_rollout_values: the deal is over");
  if (!playable_deal(env.state)) return nullptr;
  const ActionValues values = without_interpreter_lock([&] {
    AgentWorkspace workspace;
    AgentCall call{env.rng, workspace, 1, InterruptCheck{}};  // play-outs run to their end
    return rollout_values(env.state, env.history, *bidder, *player, call);
  });
  Ref actions(PyList_New(values.count));
  if (!actions) return nullptr;
  for (int k = 0; k < values.count; ++k)
    PyList_SET_ITEM(actions.get(), k, PyLong_FromLong(values.actions[k]));
  return pair(actions.release(), float32_array(values.values, values.count));
}

PyObject* training_bid_observation(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  const char* const names[] = {"env", "size"};
  PyObject* bound[2];
  if (!bind_arguments("_bid_observation", names, 2, args, nargs, kwnames, bound) ||
      !is_env(bound[0], "_bid_observation"))
    return nullptr;
  Hold hold(bound[0], Access::kShared);
  int size;
  if (!hold.ok() || !to_uint(bound[1], "size", size)) return nullptr;
  float observation[kLargestBidObservation];
  const EnvCore& env = core_of(bound[0]);
  if (!nn_bid_observation(size, env.state, env.history, observation))
    return raise_value("bid observation size must be 108, 110, 113 or 117");
  return float32_array(observation, static_cast<size_t>(size));
}

PyObject* training_belief_sample(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
  const char* const names[] = {"env", "observer", "size"};
  PyObject* bound[3] = {nullptr, nullptr, nullptr};
  if (!bind_arguments("_belief_sample", names, 3, 2, args, nargs, kwnames, bound) ||
      !is_env(bound[0], "_belief_sample"))
    return nullptr;
  Hold hold(bound[0], Access::kShared);
  int observer, size = kBeliefObservationSize;
  if (!hold.ok() || !to_uint(bound[1], "observer", observer) ||
      (bound[2] && !to_uint(bound[2], "size", size)))
    return nullptr;
  if (observer > 3) return raise_value("observer must be a seat 0..3");
  if (size != kBeliefObservationSize && size != kMaskedBeliefObservationSize)
    return raise_value("belief observation size must be 330 or 304");
  EnvCore& env = core_of(bound[0]);
  const GameState& state = env.state;
  // The observer's own beliefs when the sampled double-dummy search keeps them for this deal.
  const CardBeliefs* beliefs =
      env.dede_initialised && env.dede_records && (*env.dede_records)[observer].beliefs
          ? &*(*env.dede_records)[observer].beliefs
          : nullptr;
  float observation[kBeliefObservationSize];
  if (size == kBeliefObservationSize)
    belief_observation_330(state, env.history, observer, observation);
  else
    belief_observation_304(state, env.history, observer, beliefs, observation);
  int8_t classes[32];
  uint8_t allowed[32 * 3];
  belief_targets(state, observer, beliefs, classes, allowed);
  Ref holders(PyList_New(32));
  if (!holders) return nullptr;
  for (int card = 0; card < 32; ++card)
    PyList_SET_ITEM(holders.get(), card, PyLong_FromLong(classes[card]));
  Ref obs(float32_array(observation, static_cast<size_t>(size)));
  Ref mask(uint8_array(allowed, sizeof allowed));
  if (!obs || !mask) return nullptr;
  return PyTuple_Pack(3, obs.get(), holders.get(), mask.get());
}

PyObject* training_dmc_observation(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
  const char* const names[] = {"env"};
  PyObject* bound[1];
  if (!bind_arguments("_dmc_observation", names, 1, args, nargs, kwnames, bound) ||
      !is_env(bound[0], "_dmc_observation"))
    return nullptr;
  Hold hold(bound[0], Access::kShared);
  if (!hold.ok()) return nullptr;
  const EnvCore& env = core_of(bound[0]);
  if (env.state.phase != kPlaying) return raise_runtime("_dmc_observation needs the play phase");
  float observation[kDmcObservationSize];
  const SuitSlots slots = dmc_observation(env.state, env.history, observation);
  return pair(float32_array(observation, kDmcObservationSize),
              Py_BuildValue("[iiii]", slots.suit[0], slots.suit[1], slots.suit[2], slots.suit[3]));
}

}  // namespace mirtal::py
