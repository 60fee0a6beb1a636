#include "platform/numbers.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace kadrio {

int64_t Round(long double x) {
  // nearbyintl follows the current rounding mode, which is round-to-nearest-even
  // unless someone changed it; do not depend on that.
  const long double fl = std::floor(x);
  const long double diff = x - fl;
  if (diff < 0.5L) return static_cast<int64_t>(fl);
  if (diff > 0.5L) return static_cast<int64_t>(fl) + 1;
  const int64_t f = static_cast<int64_t>(fl);
  return (f % 2 == 0) ? f : f + 1;
}

int64_t Trunc(long double x) { return static_cast<int64_t>(std::trunc(x)); }

int64_t Floor(long double x) { return static_cast<int64_t>(std::floor(x)); }

int32_t MulDiv(int32_t a, int32_t b, int32_t d) {
  if (d == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t q = product / d;
  const int64_t r = product % d;
  int64_t result = q;
  // |r| * 2 >= |d| rounds away from zero; the sign follows product / d.
  const uint64_t r2 = static_cast<uint64_t>(r < 0 ? -r : r) * 2;
  const uint64_t ad = static_cast<uint64_t>(d < 0 ? -static_cast<int64_t>(d) : d);
  if (r2 >= ad) result += ((product < 0) != (d < 0)) ? -1 : 1;
  if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(result);
}

}  // namespace kadrio
