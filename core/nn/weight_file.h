// Raw weight files: little-endian float32 parameters with no header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirtal {

struct WeightFile {
  std::vector<float> floats;
  std::string error;  // empty on success
};

// Reads the whole file at `path` when it is a regular file of at most `max_floats` floats.
// Anything else (a pipe or a device would block or never end) is refused before a byte is read.
WeightFile read_weight_file(const std::string& path, uint64_t max_floats);

}  // namespace mirtal
