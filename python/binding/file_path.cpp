#include "file_path.h"

namespace mirtal::py {

bool to_file_path(PyObject* object, const char* name, std::string& path) {
  if (!PyUnicode_Check(object) &&
      (PyBytes_Check(object) || !PyObject_HasAttrString(object, "__fspath__"))) {
    PyErr_Format(PyExc_TypeError, "argument '%s' must be str or os.PathLike, not %.200s", name,
                 Py_TYPE(object)->tp_name);
    return false;
  }
  Ref text(PyOS_FSPath(object));
  if (!text) return false;
  PyObject* encoded = nullptr;
  if (!PyUnicode_FSConverter(text.get(), &encoded)) return false;
  Ref bytes(encoded);
  path.assign(PyBytes_AS_STRING(encoded), static_cast<size_t>(PyBytes_GET_SIZE(encoded)));
  return true;
}

}  // namespace mirtal::py
