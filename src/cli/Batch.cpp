#include "cli/Batch.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/Arguments.h"
#include "cli/BatchInputs.h"
#include "cli/BatchJobs.h"
#include "cli/BatchLock.h"
#include "cli/BatchProgress.h"
#include "cli/BatchReport.h"
#include "cli/PhotoSteps.h"
#include "formats/PictureRegistry.h"
#include "photo/PlainBackground.h"
#include "photo/TemplateSettings.h"
#include "photo/PhotoPipeline.h"
#include "photo/PhotoRules.h"
#include "output/JpegFit.h"
#include "output/JpegHeader.h"
#include "output/JpegOutput.h"
#include "platform/PictureLimits.h"
#include "platform/NativePath.h"
#include "platform/errors.h"
#include "platform/processors.h"

namespace kadrio::cli {

namespace {

// Set by SIGINT, SIGTERM or SIGHUP: no new photo is started, the ones being made are finished
// and the reports written. A second signal ends the program at once (the handler is reset).
std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int signal) {
  gStopRequested.store(true);
  std::signal(signal, SIG_DFL);
}

struct BatchOptions {
  QStringList inputs;
  std::optional<QString> templateName, settingsFile, outDir, listFile;
  std::optional<int32_t> maxKb, quality;
  int32_t jobs = 0;  // 0: as many as the processors allowed (BatchJobs.h)
  bool sheet = false, onlyPassing = false, overwrite = false, resume = false;
  std::optional<Shard> shard;
  PhotoStepArgs steps;  // --background, --auto-light
};

BatchOptions ParseBatchArguments(const QStringList& args) {
  BatchOptions o;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& word = args[i];
    if (!optionsEnded && word == QStringLiteral("--")) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || !word.startsWith(QStringLiteral("--")) || word.size() == 2) {
      o.inputs << word;
      continue;
    }
    if (TakePhotoStepOption(args, i, o.steps)) continue;
    const std::string option = word.toStdString();
    const auto value = [&]() -> QString {
      if (i + 1 >= args.size() || args[i + 1].isEmpty()) throw UsageError("Option " + option + " needs a value");
      return args[++i];
    };
    if (option == "--template") o.templateName = value();
    else if (option == "--settings") o.settingsFile = value();
    else if (option == "--out") o.outDir = value();
    else if (option == "--list") o.listFile = value();
    else if (option == "--max-kb") o.maxKb = ParseWholeNumber(value().toStdString(), 0, kMaxFileKb, option);
    else if (option == "--quality") o.quality = ParseWholeNumber(value().toStdString(), 1, 100, option);
    else if (option == "--jobs") o.jobs = ParseWholeNumber(value().toStdString(), 1, 1024, option);
    else if (option == "--shard") o.shard = ParseShard(value());
    else if (option == "--sheet") o.sheet = true;
    else if (option == "--only-passing") o.onlyPassing = true;
    else if (option == "--overwrite") o.overwrite = true;
    else if (option == "--resume") o.resume = true;
    else throw UsageError("Unknown option " + option + " for batch");
  }
  if (!o.templateName) throw UsageError("batch needs --template NAME, the template every photo is made for");
  if (!o.outDir) throw UsageError("batch needs --out DIR, the folder the photos and reports are written to");
  if (o.inputs.isEmpty() && !o.listFile) throw UsageError("batch needs photos or folders, or --list FILE");
  if (o.overwrite && o.resume) throw UsageError("--overwrite and --resume exclude each other");
  return o;
}

QJsonArray ChecksToJson(const vision::PhotoReport& report) {
  QJsonArray checks;
  for (const vision::CheckResult& c : report.checks) {
    QJsonObject o;
    o[QStringLiteral("id")] = QString::fromStdString(c.id);
    o[QStringLiteral("verdict")] = QString::fromLatin1(vision::VerdictWord(c.verdict));
    o[QStringLiteral("value")] =
        c.value && std::isfinite(*c.value) ? QJsonValue(*c.value) : QJsonValue(QJsonValue::Null);
    o[QStringLiteral("unit")] = QString::fromStdString(c.unit);
    o[QStringLiteral("requirement")] = QString::fromStdString(c.requirement);
    o[QStringLiteral("advice")] = QString::fromStdString(c.advice);
    checks.append(o);
  }
  return checks;
}

// The check's verdict and the ids of its failed and warned checks on the row.
void PutCheck(ReportRow& row, const vision::PhotoReport& report) {
  row.checks = ChecksToJson(report);
  row.failed.clear();
  row.warned.clear();
  for (const vision::CheckResult& c : report.checks) {
    if (c.verdict == vision::Verdict::Fail) row.failed << QString::fromStdString(c.id);
    if (c.verdict == vision::Verdict::Warn) row.warned << QString::fromStdString(c.id);
    // The head height measured on the finished photo, when the check could measure it.
    if (c.id == "head_height" && c.value && std::isfinite(*c.value)) row.headMm = *c.value;
  }
  row.verdict = QString::fromLatin1(vision::VerdictWord(report.verdict));
}

QString JoinMessages(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.isEmpty()) kept << QString::fromStdString(WithFullStop(p.toStdString()));
  return kept.join(QLatin1Char(' '));
}

// Everything one run shares between its workers; each worker makes one photo at a time.
class BatchRun {
 public:
  BatchRun(const BatchOptions& o, photo::TemplateSettings settings, std::vector<BatchInput> inputs,
           std::map<QString, ReportRow> earlier)
      : o_(o), settings_(std::move(settings)), inputs_(std::move(inputs)), earlier_(std::move(earlier)) {
    options_.makePhoto = true;
    options_.makeSheet = o.sheet;
    options_.quality = o.quality;
    options_.maxKb = o.maxKb;
    options_.background = BackgroundToPaint(o.steps, settings_);
    options_.autoLight = o.steps.autoLight;
    // Two inputs that would make the same file (a.jpg and a.png in one folder): the first
    // in path order makes it, the other is reported.
    std::map<QString, size_t> firstOf;
    for (size_t i = 0; i < inputs_.size(); ++i) {
      const QString out = OutputPathOf(*o.outDir, inputs_[i], settings_.name, false);
      outputs_.push_back(out);
      const auto [it, isNew] = firstOf.emplace(out, i);
      sameAs_.push_back(isNew ? std::nullopt : std::optional<size_t>(it->second));
    }
    rows_.resize(inputs_.size());
  }

  // Makes the photos with `jobs` workers, showing progress; true when interrupted.
  bool Run(BatchProgress& progress, int jobs) {
    std::vector<std::thread> workers;
    for (int j = 0; j < std::min<int64_t>(jobs, int64_t(inputs_.size())); ++j) {
      ++running_;
      workers.emplace_back([this] { Work(); });
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return !lines_.empty() || running_ == 0; });
      while (!lines_.empty()) {
        progress.Finished(lines_.front());
        lines_.pop_front();
      }
      progress.Tick();
      if (running_ == 0) break;
    }
    lock.unlock();
    for (std::thread& t : workers) t.join();
    progress.End();
    return gStopRequested.load();
  }

  // The rows of the photos that were finished, in input order.
  std::vector<ReportRow> Rows() const {
    std::vector<ReportRow> rows;
    for (const auto& r : rows_)
      if (r) rows.push_back(*r);
    return rows;
  }

 private:
  void Work() {
    for (;;) {
      if (gStopRequested.load()) break;
      const size_t i = next_.fetch_add(1);
      if (i >= inputs_.size()) break;
      ReportRow row = Make(i);
      std::string line = row.file.toStdString() + ": " + StatusWord(row.status);
      if (!row.verdict.isEmpty()) line += ", check " + row.verdict.toStdString();
      if (!row.message.isEmpty() && !row.Written()) line += ": " + row.message.toStdString();
      std::lock_guard lock(mutex_);
      rows_[i] = std::move(row);
      lines_.push_back(std::move(line));
      changed_.notify_one();
    }
    std::lock_guard lock(mutex_);
    --running_;
    changed_.notify_one();
  }

  ReportRow Make(size_t i) const {
    const BatchInput& input = inputs_[i];
    ReportRow row;
    row.file = DisplayPath(input.path);
    row.output = outputs_[i];
    if (!input.problem.isEmpty()) {
      row.status = RowStatus::Unreadable;
      row.message = QString::fromStdString(WithFullStop(input.problem.toStdString()));
      return row;
    }
    const QString sheetOut = OutputPathOf(*o_.outDir, input, settings_.name, true);
    if (sameAs_[i]) return Duplicate(row, input, *sameAs_[i]);
    const bool photoThere = Exists(row.output);
    const bool sheetThere = o_.sheet && Exists(sheetOut);
    if (o_.resume && photoThere && (!o_.sheet || sheetThere)) return Kept(row);
    // --resume with the photo kept and its sheet missing makes the sheet alone.
    const bool sheetOnly = o_.resume && o_.sheet && photoThere && !sheetThere;
    if (!o_.overwrite && !sheetOnly && (photoThere || sheetThere)) {
      row.status = RowStatus::Exists;
      row.message = QStringLiteral("Not replaced: %1 exists (give --overwrite to replace it, --resume to keep it)")
                        .arg(photoThere ? row.output : sheetOut);
      return row;
    }
    photo::MadePhoto made;
    if (!MakeInto(row, input, made)) return row;
    const photo::EncodedFile& photo = *made.photo;
    if (!photo.fits) {
      row.message = photo.fitReport;
      return row;
    }
    row.kb = double(photo.bytes.size()) / 1000;  // kB of 1000 bytes, as Max_KB
    if (o_.onlyPassing && made.check.verdict == vision::Verdict::Fail) {
      row.status = RowStatus::NotWritten;
      row.message = QStringLiteral("Not written: the photo check failed (%1)").arg(row.failed.join(QStringLiteral(", ")));
      return row;
    }
    bool photoWritten = false;
    try {
      // A sheet that cannot be made leaves no photo without its sheet.
      if (made.sheet && !made.sheet->fits) throw Error(made.sheet->fitReport.toStdString());
      QDir().mkpath(QFileInfo(row.output).absolutePath());
      // Each file goes to a temporary name beside it and is renamed over it when complete.
      if (!sheetOnly) {
        WriteJpegFile(row.output, photo.bytes);
        photoWritten = true;
      }
      if (made.sheet) WriteJpegFile(sheetOut, made.sheet->bytes);
    } catch (const std::exception& e) {
      if (photoWritten) QFile::remove(row.output);
      row.status = RowStatus::Failed;
      row.message = QString::fromStdString(WithFullStop(e.what()));
      return row;
    }
    row.status = RowStatus::Written;
    row.message = JoinMessages({sheetOnly ? QStringLiteral("The photo was kept from before; its sheet was made")
                                          : QString(),
                                QString::fromStdString(made.autoLight),
                                made.background.empty()
                                    ? QString()
                                    : QStringLiteral("Background: %1").arg(QString::fromStdString(made.background)),
                                QString::fromStdString(made.straightened), QString::fromStdString(made.enlargeNotice),
                                photo.densityNotice, made.sheet ? made.sheet->densityNotice : QString(),
                                HasForeignBytes(input.path)
                                    ? QStringLiteral("The file name is not UTF-8: its odd bytes show as \uFFFD here")
                                    : QString()});
    return row;
  }

  // Makes the photo into `made` and puts its facts and check on the row; false, with the row
  // saying why, when it cannot be made.
  bool MakeInto(ReportRow& row, const BatchInput& input, photo::MadePhoto& made) const {
    try {
      made = photo::MakePhoto(input.path, settings_, options_);
    } catch (const photo::PhotoFailure& e) {
      row.status = e.kind() == photo::PhotoFailure::Kind::Unreadable ? RowStatus::Unreadable
                   : e.kind() == photo::PhotoFailure::Kind::NoFace   ? RowStatus::NoFace
                                                              : RowStatus::Failed;
      row.message = QString::fromStdString(WithFullStop(e.what()));
      return false;
    }
    row.width = made.width;
    row.height = made.height;
    row.headMm = made.headMm;
    PutCheck(row, made.check);
    row.quality = made.photo->quality;
    return true;
  }

  // A second input that would make the same file: it is still made, not written, so that a
  // reason of its own to fail is said.
  ReportRow Duplicate(ReportRow row, const BatchInput& input, size_t first) const {
    photo::MadePhoto made;
    if (!MakeInto(row, input, made)) return row;
    ReportRow plain;
    plain.file = row.file;
    plain.output = row.output;
    plain.message = "Not made: " + DisplayPath(inputs_[first].path) +
                  " gives the same output file; give this one a name of its own to make it";
    return plain;
  }

  // --resume: the photo is kept. Its row comes from the earlier report; a photo the earlier
  // report does not know (a run killed before its report) is checked again as it is.
  ReportRow Kept(ReportRow row) const {
    const auto it = earlier_.find(row.file);
    const QString output = row.output;
    if (it != earlier_.end() && it->second.Written() && !it->second.verdict.isEmpty()) {
      row = it->second;
    } else {
      try {
        vision::PhotoFile facts;
        facts.bytes = QFileInfo(output).size();
        double dpi = 0;
        try {
          dpi = ReadJpegHeader(output).dpi;
        } catch (const Error&) {
        }
        const QImage kept = PictureRegistry::Instance().LoadFromFile(output);
        PutCheck(row, vision::CheckPhoto(kept, dpi, rules_, facts));
        row.width = kept.width();
        row.height = kept.height();
        row.kb = double(facts.bytes) / 1000;
        row.message = QStringLiteral("Kept from before and checked again");
      } catch (const std::exception& e) {
        row.verdict = QStringLiteral("unknown");
        row.message = QStringLiteral("Kept from before; it could not be checked again (%1), so it counts as not passed")
                          .arg(QString::fromStdString(e.what()));
      }
    }
    row.output = output;
    row.status = RowStatus::AlreadyWritten;
    return row;
  }

  // An entry of any kind at the name, a link to nowhere included.
  static bool Exists(const QString& path) {
    struct stat info {};
    return ::lstat(NativeFromPath(path).constData(), &info) == 0;
  }

  const BatchOptions& o_;
  const photo::TemplateSettings settings_;
  photo::PhotoOptions options_;
  const std::vector<BatchInput> inputs_;
  const std::map<QString, ReportRow> earlier_;
  const vision::PhotoRules rules_ = photo::PhotoRulesOf(settings_);
  std::vector<QString> outputs_;
  std::vector<std::optional<size_t>> sameAs_;

  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<ReportRow>> rows_;  // guarded by mutex_
  std::deque<std::string> lines_;               // finished photos not yet shown
  int running_ = 0;                             // workers still working
};

// The photos made at once; the photos' headers are read only when the memory could hold fewer
// than the processors allow even of the largest photos the program takes.
JobsChoice ChooseBatchJobs(const BatchOptions& o, const photo::TemplateSettings& settings,
                           const std::vector<BatchInput>& inputs) {
  const int32_t processors = AllowedProcessors();
  const uint64_t free = FreeMemory();
  const JobsChoice byProcessors = ChooseJobs(o.jobs, processors, 0, 0);
  const JobsChoice worst = ChooseJobs(o.jobs, processors, free, PhotoPeakBytes(kMaxPicturePixels, settings, o.sheet));
  if (worst.jobs >= std::min<int64_t>(byProcessors.jobs, int64_t(inputs.size()))) return byProcessors;
  return ChooseJobs(o.jobs, processors, free, PhotoPeakBytes(LargestPhotoPixels(inputs), settings, o.sheet));
}

}  // namespace

int RunBatch(const QStringList& args, const Streams& io) {
  const BatchOptions o = ParseBatchArguments(args);
  const photo::TemplateSettings settings = photo::LoadTemplateSettings(o.settingsFile, o.templateName, io.programDir);
  // A colour that is no colour, or a document that refuses an edited background, stops the run
  // before any photo is made.
  if (BackgroundToPaint(o.steps, settings))
    if (const std::optional<std::string> refused = photo::BackgroundEditRefusal(settings)) throw Error(*refused);
  QStringList names = o.inputs;
  if (o.listFile) names += ReadListFile(*o.listFile);
  bool outputLeftOut = false;
  const std::vector<BatchInput> all = CollectInputs(names, *o.outDir, &outputLeftOut);
  if (all.empty() && outputLeftOut)
    throw Error("No photos found in the inputs given: the output folder \"" + o.outDir->toStdString() +
                "\" is among them, and what lies in it is left out as output; give --out a folder of its own");
  if (all.empty()) throw Error("No photos found in the inputs given");
  const std::vector<BatchInput> inputs = o.shard ? TakeShard(all, *o.shard) : all;
  if (!QDir().mkpath(*o.outDir))
    throw FileError("Cannot create the output folder \"" + o.outDir->toStdString() + "\"");

  // Shards share the output folder, so each writes reports of its own.
  const bool sharded = o.shard && o.shard->n > 1;
  const QString stem = sharded ? QStringLiteral("report.%1-of-%2").arg(o.shard->k).arg(o.shard->n)
                               : QStringLiteral("report");
  const OutputFolderLock lock(*o.outDir, sharded);
  if (lock.RemovedStale())
    io.err << "kadrio-cli: removed " << lock.RemovedStale()
           << " temporary file(s) a run that was stopped had left in the output folder.\n";
  std::map<QString, ReportRow> earlier;
  const QString earlierReport = QDir(*o.outDir).filePath(stem + QStringLiteral(".json"));
  if (o.resume && QFileInfo::exists(earlierReport)) {
    try {
      for (ReportRow& r : ReadReportRows(earlierReport)) earlier.emplace(r.file, std::move(r));
    } catch (const std::exception& e) {
      io.err << "kadrio-cli: " << MessageOf(e) << " Its rows are not carried over.\n";
    }
  }

  std::string notice;
  photo::PhotoRulesOf(settings, &notice);  // a template key the check cannot use is said once, not per photo
  if (!notice.empty()) io.err << "kadrio-cli: " << WithFullStop(notice) << "\n";

  gStopRequested.store(false);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, OnStopSignal);
  const JobsChoice jobs = ChooseBatchJobs(o, settings, inputs);
  if (!jobs.notice.empty()) io.err << "kadrio-cli: " << WithFullStop(jobs.notice) << "\n";
  vision::PrepareColourTables();  // before the workers race to build them
  BatchRun run(o, settings, inputs, std::move(earlier));
  BatchProgress progress(io.err, ::isatty(STDERR_FILENO) == 1, int64_t(inputs.size()));
  const bool interrupted = run.Run(progress, jobs.jobs);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);

  const std::vector<ReportRow> rows = run.Rows();
  bool reported = true;
  try {
    WriteReports(*o.outDir, stem, settings.name, rows, interrupted);
  } catch (const std::exception& e) {
    // The photos were made: the run is not one that could not start (2), but it is not whole.
    io.err << "kadrio-cli: " << MessageOf(e) << " The reports were not written.\n";
    reported = false;
  }
  if (interrupted)
    io.out << "Interrupted after " << rows.size() << " of " << inputs.size() << " photos: ";
  io.out << SummaryOf(rows) << "\n";
  if (reported) io.out << "Reports: " << QDir(*o.outDir).filePath(stem).toStdString() << ".csv and .json\n";
  io.out.flush();
  const bool allPassed = std::all_of(rows.begin(), rows.end(), [](const ReportRow& r) { return r.Passed(); });
  return !interrupted && allPassed && reported ? 0 : 1;
}

}  // namespace kadrio::cli
