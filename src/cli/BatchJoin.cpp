// "kadrio-cli batch-report": the reports of a batch's shards joined into one.
#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "cli/Arguments.h"
#include "cli/Batch.h"
#include "cli/BatchReport.h"
#include "platform/errors.h"

namespace kadrio::cli {

// Reads all the reports into memory before it writes anything, so the output folder may be one of
// the folders read. Rows are keyed by input path. Returns 1 when a shard's report is missing or a
// joined row did not pass, else 0; a missing shard is told on stderr and the rest is still joined.
// Bad arguments, an absent folder, mixed templates or no report at all end it by an exception,
// with nothing written.
int RunBatchReport(const QStringList& args, const Streams& io) {
  QStringList dirs;
  std::optional<QString> outDir;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QStringLiteral("--out")) {
      if (i + 1 >= args.size() || args[i + 1].isEmpty()) throw UsageError("Option --out needs a folder");
      // Takes the next argument whatever it looks like, so a folder named "--x" can be given here
      // but not as an input. With --out given twice, the last one counts.
      outDir = args[++i];
    } else if (args[i].startsWith(QStringLiteral("--"))) {
      throw UsageError("Unknown option " + args[i].toStdString() + " for batch-report");
    } else {
      dirs << args[i];
    }
  }
  if (dirs.isEmpty()) throw UsageError("batch-report needs the folders holding the reports");

  // report.json first, then the shards' in order: a later row for the same input wins.
  const QRegularExpression shardName(QStringLiteral("^report\\.(\\d+)-of-(\\d+)\\.json$"));
  // The map is ordered by path, so the joined rows come out sorted by path whatever order the
  // reports were read in.
  std::map<QString, ReportRow> rows;
  std::map<int, std::set<int>> shardsSeen;  // N -> the K found
  std::optional<QString> templateName;
  int reports = 0;
  for (const QString& dir : dirs) {
    if (!QDir(dir).exists()) throw FileError("The folder \"" + dir.toStdString() + "\" does not exist");
    QStringList files = QDir(dir).entryList({QStringLiteral("report.*-of-*.json")}, QDir::Files, QDir::Name);
    // Sorted as text, report.10-of-12.json comes before report.2-of-12.json; comparing K as a
    // number puts 2 first. Reports with the same K but another N stay in name order. A name
    // without digits counts as 0 here and is skipped in the loop below.
    std::stable_sort(files.begin(), files.end(), [&](const QString& a, const QString& b) {
      return shardName.match(a).captured(1).toInt() < shardName.match(b).captured(1).toInt();
    });
    // An earlier join may have written this file; read first, its rows give way to those of the
    // shard reports beside it.
    if (QDir(dir).exists(QStringLiteral("report.json"))) files.prepend(QStringLiteral("report.json"));
    for (const QString& name : files) {
      const QRegularExpressionMatch m = shardName.match(name);
      if (name != QStringLiteral("report.json") && !m.hasMatch()) continue;
      // Only shard reports tell N, so a folder with just report.json never leads to a missing
      // shard. After report.1-of-3.json and report.3-of-3.json the entry is 3 -> {1, 3}, and the
      // check further down names 2/3.
      if (m.hasMatch()) shardsSeen[m.captured(2).toInt()].insert(m.captured(1).toInt());
      QString reportTemplate;
      for (ReportRow& r : ReadReportRows(QDir(dir).filePath(name), &reportTemplate)) rows[r.file] = std::move(r);
      // The first report read sets the name and each later one is compared with it, because the
      // joined report holds a single template name for all its rows.
      if (templateName && *templateName != reportTemplate)
        throw Error("The reports are of different templates: \"" + templateName->toStdString() + "\" and \"" +
                    reportTemplate.toStdString() + "\"");
      templateName = reportTemplate;
      ++reports;
    }
  }
  // Past this point templateName holds a value, since each report counted has set it; the call of
  // WriteReports relies on that.
  if (!reports) throw Error("No report.json nor report.K-of-N.json found in the folders given");

  int status = 0;
  // Each N is checked on its own: with 1-of-2 and 1-of-3 both found, shards 2/2, 2/3 and 3/3 are
  // told as missing.
  for (const auto& [n, ks] : shardsSeen)
    for (int k = 1; k <= n; ++k)
      if (!ks.count(k)) {
        io.err << "kadrio-cli: the report of shard " << k << "/" << n << " is missing.\n";
        status = 1;
      }
  std::vector<ReportRow> joined;
  // The row keeps its path in its own file field, so the key can be dropped. The map holds
  // moved-from rows afterwards and must not be read again.
  for (auto& [file, row] : rows) joined.push_back(std::move(row));
  const QString out = outDir.value_or(dirs.first());
  if (!QDir().mkpath(out)) throw FileError("Cannot create the folder \"" + out.toStdString() + "\"");
  WriteReports(out, QStringLiteral("report"), *templateName, joined, false);
  io.out << reports << " reports joined, " << joined.size() << " photos: " << SummaryOf(joined) << "\n"
         << "Reports: " << QDir(out).filePath(QStringLiteral("report")).toStdString() << ".csv and .json\n";
  io.out.flush();
  if (!std::all_of(joined.begin(), joined.end(), [](const ReportRow& r) { return r.Passed(); })) status = 1;
  return status;
}

// A raw string, so its line breaks and spaces are part of the text. It restates rules kept in
// code, such as the limit on jobs in ChooseJobs, the leading ' in CsvLine and the exit status
// above; change them together.
const char* BatchHelpText() {
  return R"(
  batch INPUT... --template NAME --out DIR [--sheet] [--max-kb N] [--quality Q] [--jobs N]
        [--background COLOUR|keep] [--auto-light]
        [--only-passing] [--overwrite | --resume] [--shard K/N] [--list FILE] [--settings FILE]
      Makes every photo as the photo command does (the head command's suggestion, the cut at
      the template's size and density, the photo check, the JPEG within Max_KB) and writes it
      to DIR/<its folder below the INPUT folder>/<name>_<template>.jpg. INPUT is a photo file
      or a folder, read with its sub-folders for the files the program reads.
        --sheet           also write DIR/.../<name>_<template>_sheet.jpg, a sheet of
                          Print Cols x Print Rows photos (on paper when Paper_Size is set)
        --max-kb N        keep each photo within N kB (default: the template's Max_KB)
        --jobs N          photos made at once (default and most: the processors the
                          process may use; fewer when the memory free holds fewer)
        --only-passing    write only the photos whose check has no failure
        --overwrite       replace files already in DIR (by default they are left as they are);
                          a link there is replaced itself, never the file it points to
        --resume          keep the files already in DIR and make only the others; a kept
                          photo the earlier report does not hold is checked again
        --shard K/N       take the K-th of every N inputs in sorted path order (K from 1 to N),
                          so N machines share one batch; reports are then report.K-of-N.*
        --list FILE       read inputs from FILE too, one file or folder a line
        --background COLOUR, --auto-light
                          as for the photo command; the report's message of each photo says
                          what was done ("Background: white.", "Auto light: ...")
      DIR/report.csv and DIR/report.json list every input: whether it was written, the check's
      verdict with the failed and warned checks, head height, pixels, JPEG quality, size and
      the reason when it was not made; CSV cells that would start a formula begin with '.
      Ctrl+C finishes the photos being made and writes the reports. A second batch on the
      same DIR is refused while the first runs (the shards of one batch share it). Exit status 0 when every photo was made and passed its check, 1 when any was
      not, 2 for a command line, template or folder that cannot be used.

  batch-report DIR... [--out DIR]
      Joins the report.json and report.K-of-N.json files of the folders into report.csv and
      report.json in the --out folder (default: the first), one row per input, and says when
      a shard's report is missing. Exit status 0 when every photo passed, else 1.
)";
}

}  // namespace kadrio::cli
