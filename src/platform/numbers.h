#pragma once
#include <QLocale>
#include <QString>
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

// The extended value with one digit after the decimal separator, as "%0.1f" shows numbers in
// captions: digits and rounding as printf's "%.1Lf" gives them (from the exact 80-bit value,
// ties to even), the locale's decimal separator and minus sign, and no digit grouping.
QString FormatOneDecimal(long double value, const QLocale& locale = QLocale());

}  // namespace kadrio
