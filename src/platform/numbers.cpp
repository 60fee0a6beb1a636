#include "platform/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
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

QString FormatOneDecimal(long double value, const QLocale& locale) {
  if (!std::isfinite(value)) return locale.toString(static_cast<double>(value), 'f', 1);
  // printf writes the C library's decimal point, which a program that called setlocale may
  // have changed; only the digits are taken from it. 80-bit values stay below 1e4933, so the
  // text always fits.
  char text[5000];
  const int n = std::snprintf(text, sizeof text, "%.1Lf", std::fabs(value));
  if (n < 3 || static_cast<size_t>(n) >= sizeof text) return locale.toString(static_cast<double>(value), 'f', 1);
  int whole = 0;
  while (whole < n && text[whole] >= '0' && text[whole] <= '9') ++whole;
  QString out;
  out.reserve(whole + 4);
  // The sign follows what printf would print for the value itself, -0.0 included.
  if (std::signbit(value)) out += locale.negativeSign();
  out += QLatin1String(text, whole);
  out += locale.decimalPoint();
  out += QLatin1Char(text[n - 1]);
  return out;
}

}  // namespace kadrio
