// Private module functions that the training programs of the mirtal package need: the inputs of
// the three networks exactly as the loaded networks are fed, and the targets of
// the networks trained on roll-out values.
#pragma once

#include "binding.h"

namespace mirtal::py {

PyObject* training_rollout_values(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames);
PyObject* training_bid_observation(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);
PyObject* training_belief_sample(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames);
PyObject* training_dmc_observation(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);

}  // namespace mirtal::py
