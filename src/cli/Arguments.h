#pragma once
// Reading the command line's words: whole numbers, sizes, points and filter names.
// Every refusal is a UsageError whose message names the option and the text given.
#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace kadrio::cli {

// A command line that cannot be understood (unknown option, missing or bad value).
class UsageError : public Error {
 public:
  using Error::Error;
};

// The whole of `text` as a decimal integer within [min, max] (an optional leading "+" or "-",
// nothing else around it). `what` names the value in the message, e.g. "--fit".
int32_t ParseWholeNumber(const std::string& text, int32_t min, int32_t max, const std::string& what);

// "AxB" (the separator is "x" or "X"), each side within [min, max].
struct Pair {
  int32_t first = 0;
  int32_t second = 0;
};
Pair ParsePair(const std::string& text, char separator, int32_t min, int32_t max, const std::string& what);

// The resampler's filter index for a name: box 0, triangle 1, hermite 2, bell 3, bspline 4,
// lanczos3 5, mitchell 6, stretch 7 (letter case ignored).
uint8_t ParseFilterName(const std::string& name, const std::string& what);

// The names in filter-index order, for the help text.
const char* const* FilterNames();
inline constexpr int kFilterCount = 8;

}  // namespace kadrio::cli
