/*
 * Turns one template's section of the Settings file into a DocumentRules value. ReadDocumentRules
 * starts from the general rules and replaces a rule only when its key holds something it can read.
 * Word and Choice turn a key's text into a small number that picks the rule, while ParseEyeLine
 * checks the millimetre range through Number. A bad value does not stop the reading: its complaint
 * is collected and all complaints end up joined in the notice.
 */
#include "settings/DocumentRules.h"

#include <QStringList>
#include <cstdlib>
#include <initializer_list>

#include "platform/errors.h"

namespace kadrio {
namespace {

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  // A non-blank character exists here, so the second search can't fail; "  28 " gives a = 2, last
  // = 3 and a length of 2.
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::optional<double> Number(const std::string& text) {
  const std::string t = Trim(text);
  // strtod alone would also take signs, exponents, hexadecimal, "inf" and "nan"; this character
  // check keeps them out.
  if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // Refuses text strtod leaves partly unread, such as "1.2.3", or a lone ".", where it reads
  // nothing.
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

// The word a key holds, in lower case with blanks folded; empty when absent.
QString Word(const TIniFile& ini, const QString& section, const char* key) {
  return ini.ReadString(section, QString::fromLatin1(key), QString()).simplified().toLower();
}

// `value` among `words` (index 1 up), 0 for an empty value; -1 when it is none of them.
int Choice(const QString& value, std::initializer_list<const char*> words) {
  if (value.isEmpty()) return 0;
  int i = 1;
  for (const char* w : words) {
    if (value == QLatin1String(w)) return i;
    ++i;
  }
  return -1;
}

}  // namespace

std::optional<EyeLineRule> ParseEyeLine(const std::string& text) {
  if (Trim(text).empty()) return std::nullopt;
  // Splits at the first dash, so in "28-35-40" the second part is "35-40", which Number refuses
  // because of its dash.
  const auto dash = text.find('-');
  const std::optional<double> a = dash == std::string::npos ? std::nullopt : Number(text.substr(0, dash));
  const std::optional<double> b = dash == std::string::npos ? std::nullopt : Number(text.substr(dash + 1));
  if (!a || !b || !(*a > 0) || !(*a <= *b) || !(*b <= 1000))
    throw Error("Eye_Line \"" + text + "\" is not a range of millimetres such as 28-35");
  return EyeLineRule{*a, *b};
}

DocumentRules ReadDocumentRules(const TIniFile& ini, const QString& templateName) {
  DocumentRules rules;
  QStringList unread;
  const auto say = [&](const std::string& what) {
    unread << QString::fromStdString(what + " in the template \"" + templateName.toStdString() +
                                     "\"; the general rules are used");
  };
  rules.background = ini.ReadString(templateName, QStringLiteral("Background"), QString()).trimmed();
  try {
    rules.eyeLine = ParseEyeLine(ini.ReadString(templateName, QStringLiteral("Eye_Line"), QString()).toStdString());
  } catch (const Error& e) {
    say(e.what());
  }
  // Each word key: its value, or the general rule with a notice naming the words it takes.
  const auto word = [&](const char* key, std::initializer_list<const char*> words, const char* expected) {
    const QString value = Word(ini, templateName, key);
    const int c = Choice(value, words);
    // An absent or empty key gives 0 and stays silent; only an unknown word such as "tinted" gives
    // -1 and a notice.
    if (c < 0) say(std::string(key) + " \"" + value.toStdString() + "\" is not " + expected);
    return c;
  };
  rules.backgroundEditRefused = word("Background_Edit", {"refused", "allowed"}, "refused or allowed") == 1;
  // The case numbers follow the order of the words in the list, so the two must change together; 0
  // and -1 both leave the general rule.
  switch (word("Glasses", {"forbidden", "no glare"}, "forbidden or no glare")) {
    case 1: rules.glasses = GlassesRule::Forbidden; break;
    case 2: rules.glasses = GlassesRule::NoGlare; break;
    default: break;
  }
  switch (word("Expression", {"neutral", "smile"}, "neutral or smile")) {
    case 1: rules.expression = ExpressionRule::Neutral; break;
    case 2: rules.expression = ExpressionRule::SmileAllowed; break;
    default: break;
  }
  switch (word("Head_Cover", {"forbidden", "religious"}, "forbidden or religious")) {
    case 1: rules.headCover = HeadCoverRule::Forbidden; break;
    case 2: rules.headCover = HeadCoverRule::ReligiousOnly; break;
    default: break;
  }
  rules.source = ini.ReadString(templateName, QStringLiteral("Rules_Source"), QString()).trimmed();
  rules.notice = unread.join(QStringLiteral(". "));
  return rules;
}

}  // namespace kadrio
