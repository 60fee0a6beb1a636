#pragma once
// Photo paper sizes for print sheets: a named size ("4x6in", "A6", ...) or "WxH" in millimetres.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace kadrio {

struct PaperSize {
  double widthMm = 0;   // the shorter side as the name gives it first
  double heightMm = 0;
  friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

// Smallest and largest side accepted for a paper given as "WxH" millimetres.
inline constexpr double kMinPaperSideMm = 10.0;
inline constexpr double kMaxPaperSideMm = 1000.0;

// The named sizes, in the spelling the Settings file and the command line use.
QStringList PaperSizeNames();

// "4x6in", "5x7in", "10x15cm", "13x18cm", "A6", "A5", "A4", "Letter" (letter case ignored), or
// "WxH" with W and H in millimetres (whole or with a decimal point, each side within
// kMinPaperSideMm..kMaxPaperSideMm; the separator "x" or "X", blanks around the text allowed).
// Nothing for anything else, including an empty text.
std::optional<PaperSize> ParsePaperSize(QStringView text);

// The message for a Paper_Size value that is not a paper size.
QString PaperSizeRefusal(const QString& text);

}  // namespace kadrio
