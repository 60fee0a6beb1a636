#pragma once
#include <cstdint>

// The number rules the program relies on. long double is the 80-bit extended type on x86-64.
namespace kadrio {

// Millimetres per inch as the program has always used it (not 25.4).
inline constexpr long double MmPerInch = 25.3999996L;

// Nearest integer, halves to the even neighbour (7.5 -> 8, -180.5 -> -180).
int64_t Round(long double x);
// Toward zero.
int64_t Trunc(long double x);
// Toward minus infinity.
int64_t Floor(long double x);
// a * b / d with a 64-bit product, rounded half away from zero;
// -1 when d is 0 or the quotient does not fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t d);

}  // namespace kadrio
