/*
 * Turns a template's two stored texts, a pixel rule and a largest file size, into checked limits
 * and back into stored form. Text read from the ini store goes through one of two parsers: the
 * strict one refuses both bad values, the lenient one forgives a bad size. Writing runs the strict
 * parser before touching the store, so a refused text leaves both keys as they were.
 */
#include "output/OnlineLimits.h"

#include <algorithm>
#include <optional>

#include "platform/errors.h"

namespace kadrio {

namespace {

const QString kPixelsKey = QStringLiteral("Pixels");
const QString kMaxKbKey = QStringLiteral("Max_KB");

// Writes `value`, or leaves an absent key absent when the value is blank.
void WriteKey(TIniFile& ini, const QString& section, const QString& key, const QString& value) {
  // A default no stored value can equal tells an absent key from an empty one.
  static const QString absent = QStringLiteral("\n");
  // Both conditions must hold to skip: a blank value for a key already present is still written,
  // which clears the old limit.
  if (value.isEmpty() && ini.ReadString(section, key, absent) == absent) return;
  ini.WriteString(section, key, value);
}

}  // namespace

QString KbText(int64_t bytes, bool roundUp) {
  // Works in tenths of a kB, 100 bytes each: 59210 bytes give 592 tenths, "59.2", while adding 99
  // first gives 593, "59.3". An exact 59200 stays "59.2" either way.
  const int64_t tenths = roundUp ? (bytes + 99) / 100 : bytes / 100;
  return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

int32_t ParseMaxKb(const std::string& text) {
  const QString typed = QString::fromStdString(text).trimmed();
  if (typed.isEmpty()) return 0;
  const std::optional<int32_t> value = ParseIniInteger(typed);
  if (!value)
    throw Error("Max_KB \"" + typed.toStdString() + "\" is not a whole number of kB: write the largest file size "
                "the form takes, e.g. 240, or 0 for no limit");
  if (*value < 0 || *value > kMaxFileKb)
    throw Error("Max_KB " + typed.toStdString() + " is out of range: give 0 (no limit) to " +
                std::to_string(kMaxFileKb) + " kB");
  return *value;
}

OnlineLimits ParseOnlineLimits(const OnlineLimitsText& text, const QString& templateName) {
  OnlineLimits limits;
  try {
    limits.pixels = ParsePixelsRule(text.pixels.toStdString());
    limits.maxKb = ParseMaxKb(text.maxKb.toStdString());
  } catch (const Error& e) {
    throw Error("Template \"" + templateName.toStdString() + "\": " + e.what());
  }
  return limits;
}

OnlineLimits ReadOnlineLimits(const OnlineLimitsText& text, const QString& templateName, QString* notice) {
  // The size is passed blank here, so only a bad pixel rule can throw out of this call.
  OnlineLimits limits = ParseOnlineLimits(OnlineLimitsText{text.pixels, QString()}, templateName);
  try {
    // When this throws, the assignment never happens and maxKb keeps the 0 from the blank parse.
    limits.maxKb = ParseMaxKb(text.maxKb.toStdString());
  } catch (const Error& e) {
    if (notice)
      *notice = QStringLiteral("Template \"%1\": %2; read as 0, no limit.")
                    .arg(templateName, QString::fromStdString(e.what()));
  }
  return limits;
}

OnlineLimitsText ReadOnlineLimitsText(const TIniFile& ini, const QString& templateName) {
  return OnlineLimitsText{ini.ReadString(templateName, kPixelsKey, QString()),
                          ini.ReadString(templateName, kMaxKbKey, QString())};
}

void WriteOnlineLimits(TIniFile& ini, const QString& templateName, const OnlineLimitsText& text) {
  const OnlineLimits limits = ParseOnlineLimits(text, templateName);
  WriteKey(ini, templateName, kPixelsKey, QString::fromStdString(PixelsRuleText(limits.pixels)));
  // Blankness is tested on the text because the parsed number is 0 for both a blank and a typed
  // "0"; the typed one is stored as "0". "$F0" is stored as "240".
  WriteKey(ini, templateName, kMaxKbKey,
           text.maxKb.trimmed().isEmpty() ? QString() : QString::number(limits.maxKb));
}

}  // namespace kadrio
