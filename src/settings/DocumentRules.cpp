/*
 * Turns a template's INI text into checked photo rules: the eye-line text is split into two
 * numbers, and a malformed one becomes a notice, so ReadDocumentRules still returns the other
 * rule.
 */
#include "settings/DocumentRules.h"

#include <cstdlib>

#include "platform/errors.h"

namespace kadrio {
namespace {

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::optional<double> Number(const std::string& text) {
  const std::string t = Trim(text);
  // strtod alone would also take signs, exponents, hex and "inf", so their characters are turned
  // away first.
  if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The whole text must be consumed: "1.2.3" stops after "1.2" and is refused.
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<EyeLineRule> ParseEyeLine(const std::string& text) {
  if (Trim(text).empty()) return std::nullopt;
  const auto dash = text.find('-');
  // The first dash splits the text, so "28-35-40" leaves "35-40" as the second number, which
  // Number refuses.
  const std::optional<double> a = dash == std::string::npos ? std::nullopt : Number(text.substr(0, dash));
  const std::optional<double> b = dash == std::string::npos ? std::nullopt : Number(text.substr(dash + 1));
  if (!a || !b || !(*a > 0) || !(*a <= *b) || !(*b <= 1000))
    throw Error("Eye_Line \"" + text + "\" is not a range of millimetres such as 28-35");
  return EyeLineRule{*a, *b};
}

DocumentRules ReadDocumentRules(const TIniFile& ini, const QString& templateName) {
  DocumentRules rules;
  rules.background = ini.ReadString(templateName, QStringLiteral("Background"), QString()).trimmed();
  try {
    rules.eyeLine = ParseEyeLine(ini.ReadString(templateName, QStringLiteral("Eye_Line"), QString()).toStdString());
  } catch (const Error& e) {
    // eyeLine is still empty here, as the throw came before the assignment.
    rules.notice = QString::fromStdString(std::string(e.what()) + " in the template \"" +
                                          templateName.toStdString() + "\"; the general rules are used");
  }
  return rules;
}

}  // namespace kadrio
