// The _mirtal module: created once, bound to the interpreter that first imports it.
#include "env_object.h"

namespace mirtal::py {
namespace {

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_mirtal",
                          "Belote Contr\xc3\xa9" "e deals: environment and agents.",
                          0, nullptr, nullptr, nullptr, nullptr, nullptr};

PyInterpreterState* owner = nullptr;
PyObject* module = nullptr;

PyObject* create_module() {
  if (!init_binding() || PyType_Ready(&env_type) < 0) return nullptr;
  Ref created(PyModule_Create(&module_def));
  if (!created) return nullptr;
  Ref all(Py_BuildValue("[s]", "Env"));
  if (!all || PyModule_AddObjectRef(created.get(), "Env", reinterpret_cast<PyObject*>(&env_type)) < 0 ||
      PyModule_AddObjectRef(created.get(), "__all__", all.get()) < 0 ||
      PyModule_AddObjectRef(created.get(), "_InternalError", internal_error) < 0)
    return nullptr;
  return created.release();
}

}  // namespace
}  // namespace mirtal::py

PyMODINIT_FUNC PyInit__mirtal() {
  using namespace mirtal::py;
  // The type and the module are process-wide statics; a second interpreter must not share them.
  PyInterpreterState* interpreter = PyInterpreterState_Get();
  if (owner && owner != interpreter) {
    PyErr_SetString(PyExc_ImportError,
                    "_mirtal can be used from one interpreter only; it cannot be imported in a "
                    "subinterpreter");
    return nullptr;
  }
  if (module) return Py_NewRef(module);
  module = create_module();
  if (module) {
    owner = interpreter;
    Py_INCREF(module);
  }
  return module;
}
