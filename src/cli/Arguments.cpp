/*
 * Turns single words of the command line into checked values, and answers bad text with a
 * UsageError that quotes it. A pair is cut at its separator and each side goes through the
 * whole-number parser, so both obey the same range. Filter names are looked up in one table, which
 * also supplies the list of known names.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kadrio::cli {

namespace {

// A name's position is the index ParseFilterName returns, so reordering changes what a name
// selects. Entries must be lower case, since only the typed text is lowered.
const char* const kFilterNames[kFilterCount] = {"box",     "triangle", "hermite",  "bell",
                                                "bspline", "lanczos3", "mitchell", "stretch"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

int32_t ParseWholeNumber(const std::string& text, int32_t min, int32_t max, const std::string& what) {
  const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;  // from_chars takes "-" but not "+"
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The number must reach the end of the text, so "12px" is refused. Without the last test "+-5"
  // would pass as -5.
  const bool digits = ptr == end && begin != end && !(text[0] == '+' && begin[0] == '-');
  if (!digits || (ec != std::errc() && ec != std::errc::result_out_of_range))
    throw UsageError("Bad value for " + what + ": \"" + text + "\" is not " + range);
  // On overflow from_chars leaves value at 0, which may lie within the range, so the error code is
  // tested too.
  if (ec == std::errc::result_out_of_range || value < min || value > max)
    throw UsageError("Bad value for " + what + ": " + text + " is out of range; give " + range);
  return static_cast<int32_t>(value);
}

Pair ParsePair(const std::string& text, char separator, int32_t min, int32_t max, const std::string& what) {
  size_t at = text.find(separator);
  if (at == std::string::npos && separator == 'x') at = text.find('X');
  if (at == std::string::npos)
    throw UsageError("Bad value for " + what + ": \"" + text + "\" should be two whole numbers joined by \"" +
                     std::string(1, separator) + "\"");
  // "35x45" gives 35 and 45; in "35x45x2" the second side is "45x2", which is refused.
  return Pair{ParseWholeNumber(text.substr(0, at), min, max, what),
              ParseWholeNumber(text.substr(at + 1), min, max, what)};
}

uint8_t ParseFilterName(const std::string& name, const std::string& what) {
  const std::string lower = Lower(name);
  for (int i = 0; i < kFilterCount; ++i)
    if (lower == kFilterNames[i]) return static_cast<uint8_t>(i);
  std::string known;
  for (int i = 0; i < kFilterCount; ++i) known += (i ? ", " : "") + std::string(kFilterNames[i]);
  throw UsageError("Unknown filter \"" + name + "\" for " + what + " (known filters: " + known + ")");
}

const char* const* FilterNames() { return kFilterNames; }

}  // namespace kadrio::cli
