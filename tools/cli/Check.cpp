/*
 * Checks one JPEG file against a template and prints a line each for pixel size, file size and
 * print density. The arguments are parsed first, then the settings and the JPEG header are read,
 * so errors from these steps are thrown before the first line is printed. Each result then goes
 * through one lambda that prints it and remembers a failure, which becomes exit status 1.
 */
#include "cli/Check.h"

#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/Arguments.h"
#include "cli/CliSettings.h"
#include "output/JpegHeader.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio::cli {

namespace {

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "  pixels:    600x600      ok, within Pixels 600x600-1200x1200"
void Line(const Streams& io, const char* what, const std::string& value, bool ok, const std::string& rule) {
  std::string label = std::string(what) + ":";
  // Pads the label to 12 characters so the values line up, with at least one blank after a longer
  // label: "pixels:" has 7 characters and gets 5 blanks.
  label.resize(std::max<size_t>(label.size() + 1, 12), ' ');
  io.out << "  " << label << value << " - " << (ok ? "ok" : "NOT OK") << ", " << rule << "\n";
}

}  // namespace

int RunCheck(const QStringList& args, const Streams& io) {
  std::optional<QString> file, templateName, settingsFile;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const std::string word = args[i].toStdString();
    // Moves i onto the value, so the loop's own step then passes it. An empty value is refused
    // like a missing one.
    const auto value = [&]() -> QString {
      if (i + 1 >= args.size() || args[i + 1].isEmpty()) throw UsageError("Option " + word + " needs a value");
      return args[++i];
    };
    if (word == "--template") {
      templateName = value();
    } else if (word == "--settings") {
      settingsFile = value();
    } else if (word.rfind("--", 0) == 0 && word.size() > 2) {
      throw UsageError("Unknown option " + word + " for check");
    } else if (file) {
      throw UsageError("check takes one file");
    } else {
      file = args[i];
    }
  }
  if (!file) throw UsageError("check needs a JPEG file");
  if (!templateName) throw UsageError("check needs --template NAME, the template whose rules the file must meet");

  const TemplateSettings s = LoadTemplateSettings(settingsFile, templateName, io.programDir);
  JpegHeaderInfo header;
  try {
    header = ReadJpegHeader(*file);
  } catch (const FileError&) {
    // A FileError goes on unchanged; other Errors get the file's name put in front below.
    throw;
  } catch (const Error& e) {
    throw Error("\"" + file->toStdString() + "\" cannot be checked. " + e.what());
  }
  const int64_t bytes = QFileInfo(*file).size();

  io.out << file->toStdString() << " against the template \"" << s.name.toStdString() << "\":\n";
  bool allOk = true;
  // Once a line has failed, allOk stays false whatever follows.
  const auto report = [&](const char* what, const std::string& value, bool ok, const std::string& rule) {
    Line(io, what, value, ok, rule);
    allOk = allOk && ok;
  };

  const std::string size = std::to_string(header.width) + "x" + std::to_string(header.height);
  if (s.online.pixels.kind == PixelsRule::Kind::None)
    report("pixels", size, true, "the template has no Pixels rule");
  else
    report("pixels", size, MeetsPixelsRule(s.online.pixels, header.width, header.height),
           "Pixels " + PixelsRuleText(s.online.pixels));

  const std::string kib = std::to_string(bytes) + " bytes (" + KbText(bytes).toStdString() + " kB)";
  // A limit of 0 or less counts as no limit. Otherwise a file of exactly the permitted size still
  // passes.
  if (s.online.maxKb <= 0)
    report("file size", kib, true, "the template has no Max_KB limit");
  else
    report("file size", kib, bytes <= MaxKbBytes(s.online.maxKb),
           "Max_KB " + std::to_string(s.online.maxKb) + " (" + std::to_string(MaxKbBytes(s.online.maxKb)) +
               " bytes)");

  const int32_t widthMm = s.frame.framWidth;
  // Without a density there is no printed width to compare, and the division below would have no
  // usable divisor.
  if (header.dpi <= 0) {
    report("density", "none", false,
           "the file does not say how large it prints; the template's Width is " + std::to_string(widthMm) + " mm");
  } else {
    // For a Width of 35 mm at 300 dpi, 413 pixels print 34.97 mm wide and pass, while 420 pixels
    // print 35.56 mm wide and fail the 0.5 mm tolerance.
    const double printedMm = double(header.width) / header.dpi * double(MmPerInch);
    report("density", Fixed(header.dpi, header.dpi == std::floor(header.dpi) ? 0 : 2) + " dpi (" + header.densityFrom + ")",
           widthMm > 0 && std::abs(printedMm - widthMm) <= kPrintWidthToleranceMm,
           "prints " + Fixed(printedMm, 1) + " mm wide, the template's Width is " + std::to_string(widthMm) + " mm");
  }
  io.out.flush();
  return allOk ? 0 : 1;
}

}  // namespace kadrio::cli
