// File-path arguments: a str or an os.PathLike, encoded as the file system encodes names.
#pragma once

#include <string>

#include "binding.h"

namespace mirtal::py {

// TypeError naming the argument for anything else (bytes included); ValueError "embedded null
// byte" for a path with a NUL in it, as open() reports it.
bool to_file_path(PyObject* object, const char* name, std::string& path);

}  // namespace mirtal::py
