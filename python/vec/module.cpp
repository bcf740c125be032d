// The mirtal._vec extension: batched stepping of many deals into NumPy arrays.
#include "nn/shared_layers.h"
#include "vec_env.h"

namespace {

PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "mirtal._vec",
                          "Many Belote Contr\xc3\xa9"
                          "e deals stepped together into NumPy arrays.",
                          -1,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__vec() {
  using namespace mirtal::py;
  if (!init_binding() || !init_vec_arrays() || PyType_Ready(&vec_env_type) < 0) return nullptr;
  // Networks loaded here join the registry of _mirtal's Env objects, when _mirtal is of this
  // build (the same layout of layers); else they keep a registry of their own.
  Ref extension(PyImport_ImportModule("_mirtal"));
  Ref capsule(extension ? PyObject_GetAttrString(extension.get(), "_layer_source") : nullptr);
  void* source =
      capsule ? PyCapsule_GetPointer(capsule.get(), mirtal::layer_source_name()) : nullptr;
  if (source)
    mirtal::share_layers_through(reinterpret_cast<mirtal::LayerSource>(source));
  else
    PyErr_Clear();
  mirtal::py::Ref module(PyModule_Create(&module_def));
  if (!module ||
      PyModule_AddObjectRef(module.get(), "VecEnv", reinterpret_cast<PyObject*>(&vec_env_type)) < 0)
    return nullptr;
  return module.release();
}
