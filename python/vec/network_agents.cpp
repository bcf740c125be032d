#include "network_agents.h"

#include <new>

namespace mirtal::py {

namespace {

// Env's loaders' messages, so that a file refused by one is refused alike by the other.
constexpr char kDmcPrefix[] = "Failed to load DMC model: ";
constexpr char kBidPrefix[] = "Failed to load bid model: ";

template <class Net>
bool install(Outcome<Net>&& loaded, const char* prefix, std::optional<Net>& slot) {
  if (!loaded.value) {
    PyErr_SetString(PyExc_OSError, (prefix + loaded.error).c_str());
    return false;
  }
  slot = std::move(loaded.value);
  return true;
}

}  // namespace

bool network_agent(std::string_view name, AgentRole role, int hidden, BatchNetworks& networks,
                   const SeatAgent*& agent) {
  const bool player = role == AgentRole::kPlayer;
  const std::string_view kind = player ? "dmc:" : "bid_nn:";
  if (!name.starts_with(kind)) return true;
  const std::string path(name.substr(kind.size()));
  if (path.find('\0') != std::string::npos) {
    PyErr_SetString(PyExc_ValueError, "embedded null byte");
    return false;
  }
  try {
    if (player ? !install(load_dmc_net(path, hidden ? hidden : kDmcDefaultHidden), kDmcPrefix,
                          networks.player)
               : !install(load_bid_net(path, hidden), kBidPrefix, networks.bidder))
      return false;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
  agent = player ? &kDmcSeatAgent : &kBidNetSeatAgent;
  return true;
}

bool hidden_width(PyObject* width, PyObject* agent, const char* name, int& hidden) {
  hidden = 0;
  if (!width || width == Py_None) return true;
  uint64_t value;
  if (!to_unsigned(width, name, kMaxHiddenSize, value)) return false;
  if (value == 0 || !agent) {
    PyErr_Format(PyExc_ValueError,
                 value ? "%s is for a network agent: none given" : "%s must be at least 1", name);
    return false;
  }
  hidden = static_cast<int>(value);
  return true;
}

const char* network_agent_form(AgentRole role) {
  return role == AgentRole::kPlayer ? "dmc:FILE" : "bid_nn:FILE";
}

}  // namespace mirtal::py
