#include "output/OnlineLimits.h"

#include <algorithm>

#include "platform/errors.h"

namespace kadrio {

namespace {

const QString kPixelsKey = QStringLiteral("Pixels");
const QString kMaxKbKey = QStringLiteral("Max_KB");

// Writes `value`, or leaves an absent key absent when the value is blank.
void WriteKey(TIniFile& ini, const QString& section, const QString& key, const QString& value) {
  // A default no stored value can equal tells an absent key from an empty one.
  static const QString absent = QStringLiteral("\n");
  if (value.isEmpty() && ini.ReadString(section, key, absent) == absent) return;
  ini.WriteString(section, key, value);
}

}  // namespace

int32_t ParseMaxKb(const std::string& text) {
  const std::string digits = QString::fromStdString(text).trimmed().toStdString();
  if (digits.empty()) return 0;
  if (digits.size() > 7 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw Error("Max_KB \"" + digits + "\" is not a whole number of KiB: write the largest file size the form takes, "
                "e.g. 240, or 0 for no limit");
  const long value = std::stol(digits);
  if (value > kMaxFileKb)
    throw Error("Max_KB " + digits + " is more than the largest file size taken, " + std::to_string(kMaxFileKb) +
                " KiB");
  return int32_t(value);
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

OnlineLimitsText ReadOnlineLimitsText(const TIniFile& ini, const QString& templateName) {
  return OnlineLimitsText{ini.ReadString(templateName, kPixelsKey, QString()),
                          ini.ReadString(templateName, kMaxKbKey, QString())};
}

void WriteOnlineLimits(TIniFile& ini, const QString& templateName, const OnlineLimitsText& text) {
  const OnlineLimits limits = ParseOnlineLimits(text, templateName);
  WriteKey(ini, templateName, kPixelsKey, QString::fromStdString(PixelsRuleText(limits.pixels)));
  WriteKey(ini, templateName, kMaxKbKey,
           text.maxKb.trimmed().isEmpty() ? QString() : QString::number(limits.maxKb));
}

}  // namespace kadrio
