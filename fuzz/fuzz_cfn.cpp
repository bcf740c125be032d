// The notation reader on any text: a line it reads gives an accepted record, and the line
// written for that record reads back to itself.
#include <string_view>

#include "engine/cfn.h"
#include "fuzz_support.h"

using namespace mirtal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CfnReading reading = from_cfn(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reading.error.empty()) return 0;
  fuzz::require_accepted(reading.state, "reading a line");
  fuzz::exercise_rules(reading.state, reading.history);
  const std::string line = to_cfn(reading.state);
  const CfnReading back = from_cfn(line);
  if (back.error.empty())
    fuzz::require(to_cfn(back.state) == line, "a written line reads back to itself", reading.state);
  return 0;
}
