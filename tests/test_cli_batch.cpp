// kadrio-cli batch run as a program on a folder of small photos: what is written, what the
// reports say of each input, --resume, --only-passing, --shard, the exit statuses, joining the
// shards' reports, and a run stopped by a signal.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <map>
#include <set>

#include "BatchPhotos.h"
#include "CliRun.h"
#include "cli/BatchProgress.h"
#include "cli/BatchReport.h"
#include "formats/PictureRegistry.h"

#ifndef KADRIO_CLI
#error "KADRIO_CLI must name the kadrio-cli executable"
#endif

using namespace kadrio;
using Result = test::ProgramResult;
using test::Face;
using test::WithRoom;

namespace {

// A low Capture_Dpi keeps the photos small and the run quick.
const QByteArray kSettings =
    "[Data]\nJPEG_Quality=85\nCapture_Dpi=100\n"
    "[ID]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=2\nRows=2\nGlasses=forbidden\n"
    "[Small]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nMax_KB=1\n";

struct Report {
  QJsonObject top;
  std::map<QString, QJsonObject> rows;  // by file name (not path)
};

class CliBatch : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString settings, photos, out;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    RegisterStandardReaders();
    settings = Path("kadrio.ini");
    WriteFile(settings, kSettings);
    photos = Path("photos");
    out = Path("out");
    ASSERT_TRUE(QDir().mkpath(photos + "/class-b"));
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // Three good photos (one in a sub-folder), one that does not decode, one without a face and
  // a text file the batch leaves alone.
  void MakeFolder() {
    ASSERT_TRUE(WithRoom(QImage(Face("astronaut.jpg"))).save(photos + "/anna.jpg", "JPEG", 95));
    ASSERT_TRUE(WithRoom(QImage(Face("hopper.jpg"))).save(photos + "/class-b/ben.png"));
    ASSERT_TRUE(QImage(Face("monalisa.jpg")).scaledToWidth(372, Qt::SmoothTransformation).save(photos + "/cleo.jpg"));
    WriteFile(photos + "/broken.jpg", QByteArray("\xFF\xD8\xFF\xE0 not a JPEG at all", 22));
    QImage wall(300, 400, QImage::Format_RGB32);
    wall.fill(qRgb(200, 205, 210));
    ASSERT_TRUE(wall.save(photos + "/wall.png"));
    WriteFile(photos + "/notes.txt", "not a picture");
  }

  Result Run(QStringList args) const {
    args << "--settings" << settings;
    return test::RunProgram(QStringLiteral(KADRIO_CLI), QStringList{"batch"} + args, dir.path());
  }

  static Report ReadReport(const QString& json) {
    QFile f(json);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << json.toStdString();
    Report r;
    r.top = QJsonDocument::fromJson(f.readAll()).object();
    for (const QJsonValue& v : r.top["rows"].toArray()) {
      const QJsonObject row = v.toObject();
      const QString name = QFileInfo(row["file"].toString()).fileName();
      EXPECT_EQ(r.rows.count(name), 0u) << "two rows for " << name.toStdString();
      r.rows[name] = row;
    }
    return r;
  }

  // Every JPEG below `folder` (temporary and hidden files included).
  static QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
  }

  // The report says of each row what the folder holds: a written row's file decodes at the
  // pixels and size it gives, a row not written left no file.
  static void ExpectReportMatchesFiles(const Report& report) {
    for (const auto& [name, row] : report.rows) {
      const QString output = row["output"].toString();
      const QString status = row["status"].toString();
      if (status == "already written") {
        EXPECT_TRUE(QFileInfo::exists(output)) << output.toStdString();  // kept as it was, whatever it holds
      } else if (row["written"].toBool()) {
        const QImage made(output);
        ASSERT_FALSE(made.isNull()) << output.toStdString();
        EXPECT_EQ(status, "written");
        EXPECT_EQ(made.width(), row["width"].toInt()) << name.toStdString();
        EXPECT_EQ(made.height(), row["height"].toInt()) << name.toStdString();
        EXPECT_NEAR(QFileInfo(output).size() / 1000.0, row["kb"].toDouble(), 0.01) << name.toStdString();
        EXPECT_GT(row["quality"].toInt(), 0);
        EXPECT_FALSE(row["checks"].toArray().isEmpty()) << name.toStdString();
      } else if (status != "exists") {
        EXPECT_FALSE(QFileInfo::exists(output)) << output.toStdString();
      }
    }
  }
};

TEST_F(CliBatch, FolderWithGoodBadFacelessAndDonePhotos) {
  MakeFolder();
  // One done before: its file stays as it was.
  ASSERT_TRUE(QDir().mkpath(out));
  WriteFile(out + "/cleo_ID.jpg", "made earlier");

  const Result r = Run({photos, "--template", "ID", "--out", out, "--jobs", "2"});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  const Report report = ReadReport(out + "/report.json");
  ASSERT_EQ(report.rows.size(), 5u);  // notes.txt is no picture the program reads
  EXPECT_EQ(report.rows.at("anna.jpg")["status"].toString(), "written");
  EXPECT_EQ(report.rows.at("anna.jpg")["output"].toString(), out + "/anna_ID.jpg");
  EXPECT_EQ(report.rows.at("ben.png")["output"].toString(), out + "/class-b/ben_ID.jpg");
  EXPECT_EQ(report.rows.at("ben.png")["status"].toString(), "written");
  EXPECT_EQ(report.rows.at("broken.jpg")["status"].toString(), "unreadable");
  EXPECT_FALSE(report.rows.at("broken.jpg")["message"].toString().isEmpty());
  EXPECT_EQ(report.rows.at("wall.png")["status"].toString(), "no face");
  EXPECT_EQ(report.rows.at("wall.png")["message"].toString().toStdString(), "No face found in " +
                                                                                  (photos + "/wall.png").toStdString() + ".");
  EXPECT_EQ(report.rows.at("cleo.jpg")["status"].toString(), "exists");
  QFile kept(out + "/cleo_ID.jpg");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("made earlier"));
  ExpectReportMatchesFiles(report);
  // Written photos carry the check's fields, as check --json gives them.
  const QJsonObject anna = report.rows.at("anna.jpg");
  EXPECT_EQ(anna["template"].toString(), "ID");
  EXPECT_TRUE(QStringList({"pass", "warn", "fail"}).contains(anna["verdict"].toString()));
  std::map<QString, QJsonObject> checks;
  for (const QJsonValue& c : anna["checks"].toArray()) {
    for (const char* key : {"id", "verdict", "value", "unit", "requirement", "advice"})
      EXPECT_TRUE(c.toObject().contains(key)) << key;
    checks[c.toObject()["id"].toString()] = c.toObject();
  }
  // Every check is there, the new ones too, and the template's own rules show in them.
  for (const char* id : {"another_person", "chin_visible", "glasses", "red_eye", "hair_over_eyes", "head_cover"})
    EXPECT_EQ(checks.count(id), 1u) << id;
  EXPECT_TRUE(checks["glasses"]["requirement"].toString().startsWith("no glasses (the document forbids them)"))
      << checks["glasses"]["requirement"].toString().toStdString();
  EXPECT_EQ(anna["width"].toInt(), 138);  // 35 mm at 100 dpi
  EXPECT_TRUE(r.out.contains("2 written, ")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(", 1 unreadable, 1 without a face")) << r.out.toStdString();
  // Not a terminal: one line per photo.
  EXPECT_EQ(r.err.count('\n'), 5) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("/5 " + photos + "/broken.jpg: unreadable")) << r.err.toStdString();

  // The CSV has the same rows, the header first.
  QFile csv(out + "/report.csv");
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().split('\n');
  ASSERT_EQ(lines.size(), 7);  // header, 5 rows, nothing after the last line's end
  EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF" "file,output,written,status,verdict,failed,warned,head_mm,pixels,"));
  EXPECT_TRUE(lines[1].startsWith((photos + "/anna.jpg," + out + "/anna_ID.jpg,yes,written,").toUtf8()));

  // --resume keeps what is there, makes only what is missing, and the rows of the kept photos
  // come from the earlier report.
  ASSERT_TRUE(QFile::remove(out + "/anna_ID.jpg"));
  const QDateTime benTime = QFileInfo(out + "/class-b/ben_ID.jpg").lastModified();
  const Result resumed = Run({photos, "--template", "ID", "--out", out, "--resume"});
  EXPECT_EQ(resumed.code, 1);  // the broken one and the wall still fail
  const Report again = ReadReport(out + "/report.json");
  EXPECT_EQ(again.rows.at("anna.jpg")["status"].toString(), "written");
  EXPECT_EQ(again.rows.at("ben.png")["status"].toString(), "already written");
  EXPECT_EQ(again.rows.at("ben.png")["width"].toInt(), 138);
  EXPECT_EQ(again.rows.at("cleo.jpg")["status"].toString(), "already written");
  EXPECT_EQ(QFileInfo(out + "/class-b/ben_ID.jpg").lastModified(), benTime);
  ExpectReportMatchesFiles(again);

  // --overwrite replaces the file made earlier.
  const Result over = Run({photos + "/cleo.jpg", "--template", "ID", "--out", out, "--overwrite"});
  EXPECT_EQ(ReadReport(out + "/report.json").rows.at("cleo.jpg")["status"].toString(), "written") << over.err.toStdString();
  EXPECT_FALSE(QImage(out + "/cleo_ID.jpg").isNull());
}

TEST_F(CliBatch, ExitStatuses) {
  MakeFolder();
  struct Case {
    QStringList args;
    int code;
  };
  const Case cases[] = {
      {{photos + "/anna.jpg", "--template", "ID", "--out", out}, -1},  // 0 or 1 by the check's verdict
      {{photos + "/broken.jpg", "--template", "ID", "--out", out}, 1},
      {{photos + "/anna.jpg", "--template", "Small", "--out", out + "/small"}, 1},  // no quality fits 1 kB
      {{photos, "--template", "ID"}, 2},                                             // no --out
      {{photos, "--out", out}, 2},                                                   // no --template
      {{photos, "--template", "Nowhere", "--out", out}, 2},
      {{photos, "--template", "ID", "--out", out, "--shard", "4/3"}, 2},
      {{photos, "--template", "ID", "--out", out, "--jobs", "0"}, 2},
      {{photos, "--template", "ID", "--out", out, "--resume", "--overwrite"}, 2},
      {{photos, "--template", "ID", "--out", out, "--frobnicate"}, 2},
      {{photos + "/notes.txt-missing", "--template", "ID", "--out", out + "/none"}, 1},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    SCOPED_TRACE(c.args.join(' ').toStdString() + "\n" + r.err.toStdString());
    if (c.code >= 0) {
      EXPECT_EQ(r.code, c.code);
      continue;
    }
    const Report report = ReadReport(out + "/report.json");
    ASSERT_EQ(report.rows.size(), 1u);
    EXPECT_EQ(r.code, report.rows.begin()->second["verdict"].toString() == "fail" ? 1 : 0);
  }
  const Report small = ReadReport(out + "/small/report.json");
  EXPECT_EQ(small.rows.at("anna.jpg")["status"].toString(), "failed");
  EXPECT_TRUE(small.rows.at("anna.jpg")["message"].toString().startsWith("Not saved:"));
  EXPECT_FALSE(QFileInfo::exists(out + "/small/anna_Small.jpg"));
}

TEST_F(CliBatch, OnlyPassingWritesNoPhotoThatFailsItsCheck) {
  // Two faces side by side: the frame laid around the larger one cuts through the other, and
  // the check fails the photo.
  const QImage a(Face("astronaut.jpg")), b(Face("hopper.jpg"));
  QImage pair(a.width() + b.width(), std::max(a.height(), b.height()), QImage::Format_RGB32);
  pair.fill(Qt::white);
  QPainter(&pair).drawImage(0, 0, a);
  QPainter(&pair).drawImage(a.width(), 0, b);
  ASSERT_TRUE(WithRoom(pair).save(photos + "/pair.png"));
  ASSERT_TRUE(WithRoom(a).save(photos + "/anna.jpg", "JPEG", 95));

  const Result r = Run({photos, "--template", "ID", "--out", out, "--sheet", "--only-passing"});
  const Report report = ReadReport(out + "/report.json");
  ASSERT_EQ(report.rows.size(), 2u);
  int failing = 0;
  for (const auto& [name, row] : report.rows) {
    const bool fails = row["verdict"].toString() == "fail";
    failing += fails;
    EXPECT_EQ(row["status"].toString(), fails ? "not written" : "written") << name.toStdString();
    EXPECT_EQ(row["failed"].toArray().isEmpty(), !fails);
    const QString sheet = row["output"].toString().replace("_ID.jpg", "_ID_sheet.jpg");
    EXPECT_EQ(QFileInfo::exists(sheet), !fails) << sheet.toStdString();
    if (!fails) {
      EXPECT_EQ(QImage(sheet).width(), 2 * 138);  // Cols 2, no paper
    }
  }
  EXPECT_EQ(report.rows.at("pair.png")["verdict"].toString(), "fail");
  EXPECT_FALSE(report.rows.at("pair.png")["failed"].toArray().isEmpty());
  EXPECT_GE(failing, 1);
  EXPECT_EQ(r.code, 1);
  // Without the option the same photos are written, their failures reported.
  const Result all = Run({photos, "--template", "ID", "--out", Path("all"), "--sheet"});
  EXPECT_EQ(all.code, 1);
  const Report written = ReadReport(Path("all/report.json"));
  for (const auto& [name, row] : written.rows) {
    EXPECT_EQ(row["status"].toString(), "written") << name.toStdString();
    EXPECT_EQ(row["verdict"].toString(), report.rows.at(name)["verdict"].toString());
    EXPECT_EQ(row["failed"].toArray(), report.rows.at(name)["failed"].toArray());
  }
  EXPECT_TRUE(all.out.startsWith(QStringLiteral("2 written, %1 with failures").arg(failing))) << all.out.toStdString();
  ExpectReportMatchesFiles(written);
  ExpectReportMatchesFiles(report);
}

TEST_F(CliBatch, ThreeShardsMakeTheWholeOnceAndTheirReportsJoin) {
  MakeFolder();
  // A list file names the same folder; the shards see the same sorted inputs.
  WriteFile(Path("list.txt"), ("# the class\n" + photos + "\r\n\n").toUtf8());
  std::multiset<QString> seen;
  for (int k = 1; k <= 3; ++k) {
    const Result r = Run({"--list", Path("list.txt"), "--template", "ID", "--out", out, "--shard",
                          QStringLiteral("%1/3").arg(k)});
    const Report part = ReadReport(out + QStringLiteral("/report.%1-of-3.json").arg(k));
    EXPECT_GE(part.rows.size(), 1u);
    bool allPassed = true;
    for (const auto& [name, row] : part.rows) {
      seen.insert(name);
      allPassed = allPassed && row["written"].toBool() && row["verdict"].toString() != "fail";
    }
    EXPECT_EQ(r.code, allPassed ? 0 : 1) << r.err.toStdString();
  }
  EXPECT_EQ(seen, (std::multiset<QString>{"anna.jpg", "ben.png", "broken.jpg", "cleo.jpg", "wall.png"}));
  EXPECT_FALSE(QFileInfo::exists(out + "/report.json"));

  const Result joined = test::RunProgram(QStringLiteral(KADRIO_CLI), {"batch-report", out}, dir.path());
  EXPECT_EQ(joined.code, 1);  // the broken one and the wall
  EXPECT_TRUE(joined.out.startsWith("3 reports joined, 5 photos: 3 written")) << joined.out.toStdString();
  const Report all = ReadReport(out + "/report.json");
  EXPECT_EQ(all.rows.size(), 5u);
  ExpectReportMatchesFiles(all);

  // A shard's report missing is said, and the status is 1.
  ASSERT_TRUE(QFile::remove(out + "/report.2-of-3.json"));
  const Result partial =
      test::RunProgram(QStringLiteral(KADRIO_CLI), {"batch-report", out, "--out", Path("joined")}, dir.path());
  EXPECT_EQ(partial.code, 1);
  EXPECT_TRUE(partial.err.contains("the report of shard 2/3 is missing")) << partial.err.toStdString();
  EXPECT_EQ(test::RunProgram(QStringLiteral(KADRIO_CLI), {"batch-report"}, dir.path()).code, 2);
}

TEST_F(CliBatch, AStopSignalLeavesWholeFilesAndReportsWhatWasDone) {
  // Enough copies that the run is still going when the first photo appears.
  const QImage portrait = WithRoom(QImage(Face("astronaut.jpg")));
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(portrait.save(photos + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar('0')), "JPEG", 95));
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.start(QStringLiteral(KADRIO_CLI),
          {"batch", photos, "--template", "ID", "--out", out, "--jobs", "1", "--settings", settings});
  ASSERT_TRUE(p.waitForStarted());
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(out + "/p00_ID.jpg") && waited.elapsed() < 60000) QThread::msleep(2);
  ASSERT_TRUE(QFileInfo::exists(out + "/p00_ID.jpg"));
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardOutput()).startsWith("Interrupted after "));

  const Report report = ReadReport(out + "/report.json");
  EXPECT_TRUE(report.top["interrupted"].toBool());
  EXPECT_GE(report.rows.size(), 1u);
  EXPECT_LT(report.rows.size(), 60u);
  // Only whole photos, each in the report; no temporary file left.
  QStringList made = FilesBelow(out);
  made.removeAll(out + "/report.json");
  made.removeAll(out + "/report.csv");
  EXPECT_EQ(size_t(made.size()), report.rows.size()) << made.join(' ').toStdString();
  for (const QString& file : made) {
    EXPECT_TRUE(file.endsWith("_ID.jpg")) << file.toStdString();
    EXPECT_NO_THROW(PictureRegistry::Instance().LoadFromFile(file)) << file.toStdString();
  }
  ExpectReportMatchesFiles(report);
}

TEST(BatchParts, ProgressLineAndCsvQuoting) {
  EXPECT_EQ(cli::BatchProgress::LineFor(0, 8, 0, 8), "[--------] 0/8");
  EXPECT_EQ(cli::BatchProgress::LineFor(2, 8, 1.0, 8), "[##------] 2/8  2.0 photos/s  0:03 left");
  EXPECT_EQ(cli::BatchProgress::LineFor(8, 8, 4.0, 4), "[####] 8/8  2.0 photos/s  0:00 left");
  EXPECT_EQ(cli::BatchProgress::LineFor(1, 7201, 1.0, 2), "[--] 1/7201  1.0 photos/s  2:00:00 left");
  EXPECT_EQ(cli::CsvLine({"a", "b,c", "say \"hi\"", "", " x"}), "a,\"b,c\",\"say \"\"hi\"\"\",,\" x\"\r\n");
}

}  // namespace
