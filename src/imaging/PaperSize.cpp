/*
 * Turns text into a paper size in millimetres, either by a name from a fixed table or as two
 * numbers around an "x". ParsePaperSize returns nothing for text it cannot use, and
 * PaperSizeRefusal builds the matching message from the same table and limits.
 */
#include "imaging/PaperSize.h"

#include <cmath>

namespace kadrio {

namespace {

struct NamedPaper {
  const char* name;
  PaperSize size;
};

// Inch sizes at exactly 25.4 mm to the inch: this is the paper as it is cut, not a density.
constexpr NamedPaper kNamed[] = {
    {"4x6in", {101.6, 152.4}}, {"5x7in", {127.0, 177.8}}, {"10x15cm", {100.0, 150.0}},
    {"13x18cm", {130.0, 180.0}}, {"A6", {105.0, 148.0}},  {"A5", {148.0, 210.0}},
    {"A4", {210.0, 297.0}},      {"Letter", {215.9, 279.4}},
};

// A positive decimal number of digits with at most one '.', as the whole text.
std::optional<double> ParseMillimetres(QStringView s) {
  if (s.isEmpty() || s.size() > 12) return std::nullopt;
  bool point = false, digit = false;
  for (QChar c : s) {
    if (c == u'.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c >= u'0' && c <= u'9') {
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  // Catches a lone ".", which passes the loop without a digit.
  if (!digit) return std::nullopt;
  bool ok = false;
  const double v = s.toString().toDouble(&ok);
  if (!ok || !std::isfinite(v) || v < kMinPaperSideMm || v > kMaxPaperSideMm) return std::nullopt;
  return v;
}

}  // namespace

QStringList PaperSizeNames() {
  QStringList names;
  for (const NamedPaper& p : kNamed) names << QString::fromLatin1(p.name);
  return names;
}

std::optional<PaperSize> ParsePaperSize(QStringView text) {
  const QStringView s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  // Names are tried before the split, since "4x6in" holds an "x" itself and would fail as the
  // numbers "4" and "6in".
  for (const NamedPaper& p : kNamed)
    if (s.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) return p.size;
  qsizetype x = s.indexOf(u'x');
  if (x < 0) x = s.indexOf(u'X');
  if (x < 0) return std::nullopt;
  // Trimming each side lets "100 x 150" through. In "10x20x30" the right side is "20x30", which is
  // refused.
  const auto w = ParseMillimetres(s.left(x).trimmed());
  const auto h = ParseMillimetres(s.mid(x + 1).trimmed());
  if (!w || !h) return std::nullopt;
  return PaperSize{*w, *h};
}

QString PaperSizeRefusal(const QString& text) {
  return QStringLiteral("\"%1\" is not a paper size: give WxH in millimetres (each side %2 to %3) or one of %4")
      .arg(text)
      .arg(kMinPaperSideMm, 0, 'f', 0)
      .arg(kMaxPaperSideMm, 0, 'f', 0)
      .arg(PaperSizeNames().join(QStringLiteral(", ")));
}

}  // namespace kadrio
