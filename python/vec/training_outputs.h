// The inputs of the three networks for every deal of a VecEnv, the same floats the private
// entry points of _mirtal give for one Env (_belief_sample, _bid_observation, _dmc_observation).
#pragma once

#include "binding.h"

namespace mirtal::py {

PyObject* vec_belief_samples(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames);
PyObject* vec_bid_observations(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames);
PyObject* vec_dmc_observations(PyObject* self, PyObject*);

#define VEC_TRAINING_METHODS                                                                    \
  {"belief_samples",                                                                            \
   reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(vec_belief_samples)),             \
   METH_FASTCALL | METH_KEYWORDS,                                                               \
   "belief_samples($self, /, size=330)\n--\n\nThe belief network's input (330 or 304 floats) "  \
   "for the seat to move in every\ndeal, the class of each card's holder (0 next seat, 1 "      \
   "partner, 2 previous, -1\nseen) and the classes allowed (all three for a hidden card: no "   \
   "card beliefs\nhere). New arrays: num_envs x size float32, x 32 int8, x 96 uint8."},         \
      {"bid_observations",                                                                      \
       reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(vec_bid_observations)),       \
       METH_FASTCALL | METH_KEYWORDS,                                                           \
       "bid_observations($self, /, size=117)\n--\n\nThe bid network's input (108, 110, 113 or " \
       "117 floats) of every deal, as\nthe network reads it while the deal is bid. A new "      \
       "num_envs x size float32 array."},                                                       \
      {"dmc_observations", vec_dmc_observations, METH_NOARGS,                                   \
       "dmc_observations($self, /)\n--\n\nThe card player's suit-canonical input (411 floats) " \
       "of every deal in play, and\nthe suit in each slot; zeros and -1 for a deal still bid. " \
       "New arrays: num_envs x\n411 float32, num_envs x 4 int8."}

}  // namespace mirtal::py
