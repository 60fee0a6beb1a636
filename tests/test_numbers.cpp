// The number rules: rounding, MulDiv and the full stop of error messages.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio {
namespace {

// An exact half goes to the even neighbour on both sides of zero, so 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2. A value just past the tie rounds normally: 2.5001 gives 3. The last row needs a
// 64-bit result, and its half falls back to 1000000000000 because that is even.
TEST(Numbers, RoundTakesHalvesToTheEvenNeighbour) {
  const struct {
    long double x;
    int64_t expected;
  } cases[] = {
      {7.5L, 8},      {-180.5L, -180}, {-174.5L, -174}, {0.5L, 0},   {1.5L, 2},      {2.5L, 2},
      {-0.5L, 0},     {-1.5L, -2},     {-2.5L, -2},     {3.5L, 4},   {2.4999L, 2},   {2.5001L, 3},
      {-2.5001L, -3}, {0.0L, 0},       {-7.0L, -7},     {1e12L + 0.5L, 1000000000000LL},
  };
  for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.expected) << static_cast<double>(c.x);
}

// The two differ only for negative values with a fraction: -2.7 truncates to -2 but floors to -3.
// Whole numbers come back unchanged from both.
TEST(Numbers, TruncGoesTowardZeroFloorTowardMinusInfinity) {
  const struct {
    long double x;
    int64_t trunc, floor;
  } cases[] = {
      {2.7L, 2, 2}, {-2.7L, -2, -3}, {2.0L, 2, 2}, {-2.0L, -2, -2}, {0.5L, 0, 0}, {-0.5L, 0, -1}, {-180.5L, -180, -181},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trunc(c.x), c.trunc) << static_cast<double>(c.x);
    EXPECT_EQ(Floor(c.x), c.floor) << static_cast<double>(c.x);
  }
}

// The tie rule differs from that of Round: 101 * 50 / 100 is 50.5 and gives 51, where half-to-even
// would give 50. The sign of the whole quotient decides the direction, wherever the minus stands
// among the three arguments. INT32_MAX * INT32_MAX / INT32_MAX comes out right only if the product
// is kept wide until after the division.
TEST(Numbers, MulDivRoundsHalvesAwayFromZero) {
  const struct {
    int32_t a, b, d, expected;
  } cases[] = {
      {300, 413, 400, 310},   // 309.75
      {101, 50, 100, 51},     // 50.5
      {-101, 50, 100, -51},   // -50.5
      {101, -50, 100, -51},
      {101, 50, -100, -51},
      {-101, -50, 100, 51},
      {-101, 50, -100, 51},
      {1, 1, 3, 0},           // 0.33
      {2, 1, 3, 1},           // 0.67
      {-2, 1, 3, -1},
      {1, 1, 2, 1},           // 0.5
      {-1, 1, 2, -1},
      {7, 0, 5, 0},
      {65536, 65536, 65536, 65536},  // the product needs 64 bits
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, 1, 1, INT32_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.d), c.expected) << c.a << " * " << c.b << " / " << c.d;
}

// The error value is also an ordinary result, as -2 * 1 / 3 gives -1 too, so a caller cannot tell
// them apart by the return value alone. INT32_MIN * -1 / 1 is the narrowest overflow here:
// 2147483648 is one more than INT32_MAX.
TEST(Numbers, MulDivGivesMinusOneForZeroDivisorAndOverflow) {
  const struct {
    int32_t a, b, d;
  } cases[] = {
      {5, 7, 0},
      {0, 0, 0},
      {65536, 65536, 1},
      {INT32_MIN, -1, 1},
      {INT32_MAX, 2, 1},
      {INT32_MIN, 2, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.d), -1) << c.a << " * " << c.b << " / " << c.d;
}

// The values carry the L suffix because the rounding must see the extended value; passing through
// double first would turn 0.15 into 0.1.
TEST(Numbers, FormatOneDecimalRoundsTheExtendedValueAsPrintfDoes) {
  const struct {
    long double value;
    const char* c;   // C locale
    const char* de;  // German: comma, no grouping
  } cases[] = {
      // 44.95 in double, 44.9499... in extended: the extended value decides.
      {44.94999999999999963640L, "44.9", "44,9"},
      {0.15L, "0.2", "0,2"},  // 0.15000000000000000000542 extended, 0.1499... as a double
      {0.25L, "0.2", "0,2"},  // an exact tie goes to the even digit
      {-2.25L, "-2.2", "-2,2"},
      {-0.04L, "-0.0", "-0,0"},
      {999.95L, "1000.0", "1000,0"},
      {1400.0L, "1400.0", "1400,0"},
      {1234567.85L, "1234567.9", "1234567,9"},
      {1e20L, "100000000000000000000.0", "100000000000000000000,0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatOneDecimal(c.value, QLocale::c()), QString::fromLatin1(c.c)) << c.c;
    EXPECT_EQ(FormatOneDecimal(c.value, QLocale(QLocale::German, QLocale::Germany)), QString::fromLatin1(c.de)) << c.c;
    // The default locale is the user's.
    EXPECT_EQ(FormatOneDecimal(c.value), FormatOneDecimal(c.value, QLocale())) << c.c;
  }
  // The locale's own minus sign and decimal separator, digits as printf writes them.
  const QLocale sv(QLocale::Swedish, QLocale::Sweden);
  // The expected text takes its minus sign from the locale, since that need not be the ASCII
  // hyphen. The value rounds from 1234.56 to 1234.6.
  EXPECT_EQ(FormatOneDecimal(-1234.56L, sv), sv.negativeSign() + "1234" + sv.decimalPoint() + "6");
}

// The last byte is compared with '.', so '-' just below it gets no stop and '/' just above it
// does. The byte of an accented letter has to be compared as unsigned, because as a negative char
// it would sort before '.'. An empty message stays empty.
TEST(Errors, FullStopIsAddedWhenTheLastCharacterSortsAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Unable to write to /opt/kadrio/kadrio.ini", "Unable to write to /opt/kadrio/kadrio.ini."},
      {"List index out of bounds (3)", "List index out of bounds (3)"},  // ')' sorts before '.'
      {"Bitmap must be at least 3x3", "Bitmap must be at least 3x3."},
      {"Already ends.", "Already ends."},
      {"Question?", "Question?."},  // '?' sorts after '.'
      {"Shout!", "Shout!"},
      {"Trailing space ", "Trailing space "},
      {"Comma,", "Comma,"},
      {"Dash-", "Dash-"},
      {"Slash/", "Slash/."},
      {"Digit 0", "Digit 0."},
      {"Caf\xC3\xA9", "Caf\xC3\xA9."},  // a byte above 127 sorts after '.'
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithFullStop(c.message), c.shown) << c.message;
}

// The texts carry no full stop of their own. By the rule above, WithFullStop would add one to the
// first and leave the second alone, as it ends in ')'.
TEST(Errors, MessagesOfTheErrorTypes) {
  EXPECT_STREQ(IniWriteError("/tmp/k.ini").what(), "Unable to write to /tmp/k.ini");
  EXPECT_STREQ(ListIndexError(-1).what(), "List index out of bounds (-1)");
}

}  // namespace
}  // namespace kadrio
