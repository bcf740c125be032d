// The neural networks: loading weight files, and the card player and bidder that use them.
#include "bid/bid_obs.h"
#include "bid/eval/improved.h"
#include "engine/actions.h"
#include "file_path.h"
#include "methods.h"

namespace mirtal::py {

namespace {

constexpr char kBidPrefix[] = "Failed to load bid model: ";
constexpr char kDmcPrefix[] = "Failed to load DMC model: ";
constexpr char kBeliefPrefix[] = "Failed to load belief net: ";

PyObject* raise_load_failure(const char* prefix, const std::string& message) {
  PyErr_SetString(PyExc_OSError, (prefix + message).c_str());
  return nullptr;
}

// The arguments of a loader, converted under the exclusive hold: the path, then the hidden width
// when the loader takes one (0 when it is absent or None).
bool loader_arguments(PyObject* self, const char* function, bool takes_hidden, FastArgs args,
                      Py_ssize_t nargs, PyObject* kwnames, std::optional<Hold>& hold,
                      std::string& path, uint64_t& hidden) {
  const char* const names[] = {"path", "hidden"};
  PyObject* bound[2] = {nullptr, nullptr};
  if (!bind_arguments(function, names, takes_hidden ? 2 : 1, 1, args, nargs, kwnames, bound))
    return false;
  hold.emplace(self, Access::kExclusive);
  if (!hold->ok() || !to_file_path(bound[0], "path", path)) return false;
  hidden = 0;
  if (!bound[1] || bound[1] == Py_None) return true;
  if (!to_unsigned(bound[1], "hidden", UINT64_MAX, hidden)) return false;
  if (hidden == 0) {
    raise_internal("hidden=0 defines no network layout");
    return false;
  }
  return true;
}

Outcome<DmcNet> dmc_net_of_file(const std::string& path, int hidden) {
  return load_dmc_net(path, hidden ? hidden : kDmcDefaultHidden);
}

Outcome<BeliefNet> belief_net_of_file(const std::string& path, int) {
  return load_belief_net_file(path);
}

template <class Net>
void install(EnvCore& env, std::optional<Net> EnvCore::* member, std::optional<Net>&& net) {
  env.*member = std::move(net);
}

void install(EnvCore& env, std::optional<BeliefNet> EnvCore::*, std::optional<BeliefNet>&& net) {
  install_belief_net(env, std::move(net));
}

// A loader method: on success the new network replaces the one in `Member`; on any failure the
// Env keeps what it held. A hidden width of 0 stands for none given.
template <auto Member, auto Load>
PyObject* load_network(PyObject* self, const char* function, const char* prefix, bool takes_hidden,
                       FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  std::optional<Hold> hold;
  std::string path;
  uint64_t hidden;
  if (!loader_arguments(self, function, takes_hidden, args, nargs, kwnames, hold, path, hidden))
    return nullptr;
  if (std::string fault = hidden_size_fault(hidden); !fault.empty())
    return raise_load_failure(prefix, fault);
  return guarded([&]() -> PyObject* {
    auto loaded = Load(path, static_cast<int>(hidden));
    if (!loaded.value) return raise_load_failure(prefix, loaded.error);
    install(core_of(self), Member, std::move(loaded.value));
    Py_RETURN_NONE;
  });
}

// [(action, value), ...] in the order scored.
PyObject* scored_list(const ScoredActions& scored) {
  Ref list(PyList_New(scored.count));
  if (!list) return nullptr;
  for (int k = 0; k < scored.count; ++k) {
    PyObject* pair =
        Py_BuildValue("(id)", scored.actions[k], static_cast<double>(scored.values[k]));
    if (!pair) return nullptr;
    PyList_SET_ITEM(list.get(), k, pair);
  }
  return list.release();
}

// Whether the Env holds the network in `Member`.
template <auto Member>
PyObject* has(PyObject* self) {
  Hold hold(self, Access::kShared);
  return hold.ok() ? PyBool_FromLong((core_of(self).*Member).has_value()) : nullptr;
}

// The bid network's choice for the live state; false (internal error raised) for an input size
// that no bid observation has, which the loader already refuses.
bool network_bid(EnvCore& env, ScoredActions& scored, MatchScore score = {}) {
  BidNet& net = *env.bid_net;
  const int dim = net.net.shape().input_size;
  alignas(kCacheLine) float observation[kLargestBidObservation];
  if (!nn_bid_observation(dim, env.state, env.history, observation, score)) {
    raise_internal("Unsupported bid NN obs_dim=" + std::to_string(dim) +
                   " (expected 108/110/113/117)");
    return false;
  }
  const uint64_t legal = legal_action_set(env.state);
  scored = without_interpreter_lock([&] { return bid_net_forward(net, observation, legal); });
  return true;
}

}  // namespace

PyObject* env_load_dmc_model(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  return load_network<&EnvCore::dmc_net, dmc_net_of_file>(self, "load_dmc_model", kDmcPrefix, true,
                                                          args, nargs, kwnames);
}

PyObject* env_has_dmc_model(PyObject* self, PyObject*) { return has<&EnvCore::dmc_net>(self); }

PyObject* env_action_dmc_with_stats(PyObject* self, PyObject*) {
  // The forward pass writes the network's buffers.
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  EnvCore& env = core_of(self);
  if (env.state.phase != kPlaying) return raise_runtime("DMC only valid during play phase");
  if (!env.dmc_net) return raise_runtime("Call load_dmc_model() first");
  const double start = monotonic_ms();
  const ScoredActions scored =
      without_interpreter_lock([&] { return dmc_choose(*env.dmc_net, env.state, env.history); });
  const double elapsed = monotonic_ms() - start;
  Ref q_values(scored_list(scored));
  if (!q_values) return nullptr;
  return Py_BuildValue("{s:i,s:O,s:d}", "best_action", scored.best, "q_values", q_values.get(),
                       "elapsed_ms", elapsed);
}

PyObject* env_load_bid_model(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  return load_network<&EnvCore::bid_net, load_bid_net>(self, "load_bid_model", kBidPrefix, true,
                                                       args, nargs, kwnames);
}

PyObject* env_has_bid_model(PyObject* self, PyObject*) { return has<&EnvCore::bid_net>(self); }

namespace {

// action_bid_nn's answer for an Env already held exclusively.
PyObject* bid_nn_answer(EnvCore& env, MatchScore score) {
  if (env.state.phase != kBidding) return raise_runtime("Bid NN only valid during bidding phase");
  if (!env.bid_net) return raise_runtime("Call load_bid_model() first");
  ScoredActions scored;
  if (!network_bid(env, scored, score)) return nullptr;
  Ref q_values(scored_list(scored));
  if (!q_values) return nullptr;
  return Py_BuildValue("{s:i,s:O}", "best_action", scored.best, "q_values", q_values.get());
}

}  // namespace

PyObject* env_action_bid_nn(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  return bid_nn_answer(core_of(self), {});
}

PyObject* module_bid_nn_in_match(PyObject*, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  const char* const names[] = {"env", "my_score", "their_score"};
  PyObject* bound[3];
  if (!bind_arguments("_bid_nn_in_match", names, 3, args, nargs, kwnames, bound)) return nullptr;
  if (!is_env_argument("_bid_nn_in_match", bound[0])) return nullptr;
  Hold hold(bound[0], Access::kExclusive);
  uint64_t mine, theirs;
  if (!hold.ok() || !to_unsigned(bound[1], "my_score", kMaxMatchScore, mine) ||
      !to_unsigned(bound[2], "their_score", kMaxMatchScore, theirs))
    return nullptr;
  return bid_nn_answer(core_of(bound[0]), {static_cast<float>(mine), static_cast<float>(theirs)});
}

PyObject* env_bid_a_dd(PyObject* self, PyObject*) {
  Hold hold(self, Access::kExclusive);
  if (!hold.ok()) return nullptr;
  EnvCore& env = core_of(self);
  if (env.state.phase != kBidding) return PyLong_FromLong(0);
  if (!env.bid_net) return PyLong_FromLong(default_bid(env.state));
  ScoredActions scored;
  return network_bid(env, scored) ? PyLong_FromLong(scored.best) : nullptr;
}

PyObject* env_get_bid_observation(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  if (!hold.ok()) return nullptr;
  float observation[kBidObservationSize];
  bid_observation(core_of(self).state, core_of(self).history, observation);
  return float_list(observation, kBidObservationSize);
}

PyObject* env_get_bid_mask(PyObject* self, PyObject*) {
  Hold hold(self, Access::kShared);
  if (!hold.ok()) return nullptr;
  float mask[kBidMaskSize];
  bid_mask(core_of(self).state, mask);
  return float_list(mask, kBidMaskSize);
}

PyObject* env_load_belief_net(PyObject* self, FastArgs args, Py_ssize_t nargs, PyObject* kwnames) {
  // Parsed once: every holder of the network gets a copy of this one, so that the load succeeds
  // or fails as a whole.
  return load_network<&EnvCore::belief_net, belief_net_of_file>(
      self, "load_belief_net", kBeliefPrefix, false, args, nargs, kwnames);
}

PyObject* env_has_belief_net(PyObject* self, PyObject*) { return has<&EnvCore::belief_net>(self); }

}  // namespace mirtal::py
