/*
 * Parses the words of one check command, loads the template's rules and the photo, runs the photo
 * check and prints the report. Mistakes in the words throw UsageError before any file is touched,
 * while a failure to load the settings or the photo ends in a message on the error stream and
 * status 2. The two printers read the same report and share the small formatters for verdicts and
 * numbers. The overall verdict alone decides between status 0 and 1.
 */
#include "cli/Check.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/Arguments.h"
#include "photo/PhotoRules.h"
#include "photo/TemplateSettings.h"
#include "formats/PictureRegistry.h"
#include "output/JpegHeader.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

using vision::CheckResult;
using vision::Verdict;

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += char(ch);
    } else if (ch < 0x20) {
      // The escape is six characters, which fit in 8 bytes with the terminating null.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", ch);
      out += esc;
    } else {
      out += char(ch);
    }
  }
  return out + "\"";
}

// Six significant digits without trailing zeros: 0.50 gives 0.5 and 1234567 gives 1.23457e+06,
// which JSON also accepts. Infinity and NaN would come out as words, so PrintJson tests for them
// first.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

std::string ValueText(const CheckResult& r) {
  if (!r.value) return "-";
  const double v = *r.value;
  // From 100 up the table shows whole numbers, below that two decimals: 312.46 gives 312 and
  // 34.567 gives 34.57.
  std::string text = Number(std::abs(v) >= 100 ? std::round(v) : std::round(v * 100) / 100);
  if (!r.unit.empty()) text += (r.unit == "%" || r.unit == "°" ? "" : " ") + r.unit;
  return text;
}

// "✔ pass", "! warn", "✘ fail", "- not checked": a mark that does not rely on colour.
std::string Mark(Verdict v) {
  switch (v) {
    case Verdict::Pass: return "✔ pass";
    case Verdict::Warn: return "! warn";
    case Verdict::Fail: return "✘ fail";
    case Verdict::NotChecked: break;
  }
  return "- not checked";
}

// Pads a UTF-8 text with blanks to `width` characters.
std::string Pad(const std::string& text, size_t width) {
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so "✔ pass" is 6 characters although it
  // takes 8 bytes. A text that fills or exceeds the width still gets one blank, which keeps the
  // columns apart.
  size_t chars = 0;
  for (const unsigned char ch : text)
    if ((ch & 0xC0) != 0x80) ++chars;
  return text + std::string(chars < width ? width - chars : 1, ' ');
}

// Where the template's rules come from, for the table's heading.
std::string SourceText(const vision::PhotoRules& rules) {
  return rules.source.empty() ? "ICAO's general rules" : "its rules from " + rules.source + "; ICAO's general rules where it states none";
}

void PrintTable(const vision::PhotoReport& report, const vision::PhotoRules& rules, const QString& file,
                const QString& name, const Streams& io) {
  io.out << file.toStdString() << " against the rules of the template \"" << name.toStdString() << "\" ("
         << SourceText(rules) << "):\n";
  for (const CheckResult& r : report.checks) {
    io.out << "  " << Pad(vision::CheckName(r.id), 26) << Pad(Mark(r.verdict), 15) << Pad(ValueText(r), 12) << r.requirement;
    if (!r.advice.empty()) io.out << (r.requirement.empty() ? "" : ". ") << r.advice;
    io.out << "\n";
  }
  io.out << vision::SummaryLine(report).toStdString() << " (overall: " << vision::VerdictWord(report.verdict)
         << "; this says how the photo did against the rules checked, not whether it will be accepted)\n";
}

void PrintJson(const vision::PhotoReport& report, const vision::PhotoRules& rules, const QString& file,
               const QString& name, const Streams& io) {
  io.out << "{\"file\": " << Json(file.toStdString()) << ", \"template\": " << Json(name.toStdString())
         << ", \"rules_source\": " << Json(rules.source)
         << ", \"verdict\": " << Json(vision::VerdictWord(report.verdict)) << ", \"checks\": [";
  bool first = true;
  for (const CheckResult& r : report.checks) {
    // The value is given unrounded by ValueText's rules, and as null when it is missing or not
    // finite, since JSON has no word for infinity or NaN.
    io.out << (first ? "" : ", ") << "{\"id\": " << Json(r.id) << ", \"verdict\": " << Json(vision::VerdictWord(r.verdict))
           << ", \"value\": " << (r.value && std::isfinite(*r.value) ? Number(*r.value) : std::string("null"))
           << ", \"unit\": " << Json(r.unit) << ", \"requirement\": " << Json(r.requirement)
           << ", \"advice\": " << Json(r.advice) << "}";
    first = false;
  }
  io.out << "]}\n";
}

}  // namespace

int RunCheck(const QStringList& args, const Streams& io) {
  std::optional<QString> file, templateName, settingsFile;
  bool json = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const std::string word = args[i].toStdString();
    // Takes the word after the option and moves i onto it, so the loop does not read it again as a
    // file. An empty word counts as missing.
    const auto value = [&]() -> QString {
      if (i + 1 >= args.size() || args[i + 1].isEmpty()) throw UsageError("Option " + word + " needs a value");
      return args[++i];
    };
    if (word == "--template") {
      templateName = value();
    } else if (word == "--settings") {
      settingsFile = value();
    } else if (word == "--json") {
      json = true;
    } else if (word.rfind("--", 0) == 0 && word.size() > 2) {
      throw UsageError("Unknown option " + word + " for check");
    } else if (file) {
      throw UsageError("check takes one file");
    } else {
      file = args[i];
    }
  }
  if (!file) throw UsageError("check needs a photo file");
  if (!templateName) throw UsageError("check needs --template NAME, the template whose rules the photo is checked against");

  // A template that does not exist, or a file that cannot be read, is status 2.
  photo::TemplateSettings s;
  QImage photo;
  vision::PhotoFile facts;
  double dpi = 0;
  try {
    s = photo::LoadTemplateSettings(settingsFile, templateName, io.programDir);
    if (!QFileInfo(*file).isFile()) throw FileError("\"" + file->toStdString() + "\" is not a file that exists");
    facts.bytes = QFileInfo(*file).size();
    // This failure has its own handler so that a PNG, say, does not end in status 2; LoadFromFile
    // below decides whether the file can be read as a picture.
    try {
      dpi = ReadJpegHeader(*file).dpi;
    } catch (const Error&) {
      dpi = 0;  // not a JPEG: no density in its header
    }
    photo = PictureRegistry::Instance().LoadFromFile(*file);
  } catch (const UsageError&) {
    // Usage errors go on to the caller instead of becoming status 2 in the handler below.
    throw;
  } catch (const std::exception& e) {
    io.err << "kadrio-cli: " << MessageOf(e) << "\n";
    return 2;
  }
  std::string notice;
  const vision::PhotoRules rules = photo::PhotoRulesOf(s, &notice);
  // Sent to the error stream so that with --json the output stream holds nothing but the object;
  // the hint about an uncut photo switches streams for the same reason.
  if (!notice.empty()) io.err << "kadrio-cli: " << WithFullStop(notice) << "\n";

  vision::RunOnCallingThread();  // one photo and no photo made, then the process ends
  const vision::PhotoReport report = vision::CheckPhoto(photo, dpi, rules, facts);
  if (json)
    PrintJson(report, rules, *file, s.name, io);
  else
    PrintTable(report, rules, *file, s.name, io);
  if (vision::LooksUncut(report, rules))
    (json ? io.err : io.out) << "This looks like an uncut photo: make the ID photo with `kadrio-cli photo` first.\n";
  io.out.flush();
  return report.verdict == Verdict::Fail ? 1 : 0;
}

}  // namespace kadrio::cli
