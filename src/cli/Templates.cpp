/*
 * Lists the templates of one Settings file as aligned text lines. The options are read first, then
 * LoadTemplateSettings yields the path and the last used template, and the same path is opened
 * again to read the sections. Errors are thrown to main; notices go to the error stream, so the
 * output stream carries only the listing.
 */
#include "cli/Templates.h"

#include <algorithm>
#include <optional>

#include "cli/Arguments.h"
#include "photo/TemplateSettings.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace kadrio::cli {

int RunTemplates(const QStringList& args, const Streams& io) {
  std::optional<QString> settingsFile;
  for (qsizetype i = 0; i < args.size(); ++i) {
    // A missing or empty file name fails this test and falls to the error below. When the option
    // is repeated, the last file wins.
    if (args[i] == QStringLiteral("--settings") && i + 1 < args.size() && !args[i + 1].isEmpty()) {
      settingsFile = args[++i];
      continue;
    }
    if (args[i] == QStringLiteral("--settings")) throw UsageError("Option --settings needs a file name");
    throw UsageError("Unknown option or word " + args[i].toStdString() + " for templates");
  }
  const photo::TemplateSettings current = photo::LoadTemplateSettings(settingsFile, std::nullopt, io.programDir);
  if (!current.notice.isEmpty()) io.err << "kadrio-cli: " << current.notice.toStdString() << "\n";
  const TIniFile ini(current.settingsPath);
  QStringList names = ini.ReadSections();
  // The data section holds no template, so it must go before the widths are measured and the empty
  // list is tested.
  names.removeIf([](const QString& n) { return n.compare(kDataSection, Qt::CaseInsensitive) == 0; });

  io.out << "Settings file: " << current.settingsPath.toStdString() << "\n";
  // The name column is at least 4 wide and grows to the longest name; the negative width passed to
  // arg pads on the right.
  qsizetype width = 4;
  for (const QString& n : names) width = std::max(width, n.size());
  for (const QString& n : names) {
    // The defaults stand in for absent keys: a section with none of them shows 35 x 45 mm, head
    // 29-34 mm, 4 x 2.
    auto read = [&](const char* key, int32_t def) { return ini.ReadInteger(n, QString::fromLatin1(key), def); };
    const QString line =
        QStringLiteral("%1 %2  %3 x %4 mm  head %5-%6 mm  %7 x %8")
            .arg(n.compare(current.data.saveCountry, Qt::CaseInsensitive) == 0 ? QStringLiteral("*")
                                                                                 : QStringLiteral(" "))
            .arg(n, -static_cast<int>(width))
            .arg(read("FramWidth", 35), 3)
            .arg(read("FramHeight", 45))
            .arg(read("Min", 29))
            .arg(read("Max", 34))
            .arg(read("Cols", 4))
            .arg(read("Rows", 2));
    io.out << line.toStdString() << "\n";
  }
  if (names.isEmpty()) io.out << "No templates: the windows start with the built-in 35 x 45 mm template.\n";
  io.out.flush();
  return 0;
}

}  // namespace kadrio::cli
