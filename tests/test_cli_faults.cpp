// kadrio-cli under faults: a full disk, a cut JPEG, a batch resumed after a kill, file names a
// spreadsheet would run as formulas, entries a folder walk meets that are no photo, a stale
// temporary file, a second batch on the same folder, a link planted in the output folder.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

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
#include <map>

#include "BatchPhotos.h"
#include "CliRun.h"
#include "formats/PictureRegistry.h"

#ifndef KADRIO_CLI
#error "KADRIO_CLI must name the kadrio-cli executable"
#endif

using namespace kadrio;
using Result = test::ProgramResult;
using test::Face;
using test::WithRoom;

namespace {

// The one template these tests start from. At 100 dpi a 35 mm wide frame comes to 35 / 25.4 * 100
// = 137.8, so 138 pixels, the width checked further down. A test that needs other values writes
// over the settings file.
const QByteArray kSettings =
    "[Data]\nJPEG_Quality=85\nCapture_Dpi=100\n"
    "[ID]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=2\nRows=2\n";

// kadrio-cli runs as a separate process, so the tests judge it by its exit code, its two output
// streams and the files it leaves. Each test gets a temporary folder of its own.
class CliFaults : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // SetUp creates the settings file and the photos folder, but out is just a path: a test that has
  // to plant something in it before the first batch creates it with mkpath.
  QString settings, photos, out;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // This registers the readers in the test process; kadrio-cli has its own memory and is not
    // affected by it.
    RegisterStandardReaders();
    settings = Path("kadrio.ini");
    Write(settings, kSettings);
    photos = Path("photos");
    out = Path("out");
    ASSERT_TRUE(QDir().mkpath(photos));
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // A failed ASSERT in here returns from this helper and not from the test that called it: the
  // test is marked as failed but goes on. Existing content is truncated, and the bytes are flushed
  // when f is destroyed, so a program started afterwards sees the whole file.
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
  }
  // A file that cannot be opened reads as empty. A missing report therefore gives no rows, and
  // at() on the map from Rows throws, which ends the test as failed.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The format is named explicitly, so the file is a JPEG whatever extension the path has.
  void Portrait(const QString& path) const { ASSERT_TRUE(WithRoom(QImage(Face("astronaut.jpg"))).save(path, "JPEG", 95)); }
  // The arguments are taken by value, so adding the settings file does not change the caller's
  // list.
  Result Cli(QStringList args) const {
    args << "--settings" << settings;
    return test::RunProgram(QStringLiteral(KADRIO_CLI), args, dir.path());
  }
  Result Plain(const QStringList& args) const { return test::RunProgram(QStringLiteral(KADRIO_CLI), args, dir.path()); }
  Result Batch(const QStringList& args) const { return Cli(QStringList{"batch"} + args); }
  // Rows are keyed by file name without the folder. Two rows of the same name would collapse into
  // the later one, so the size of the map counts distinct names, not rows.
  static std::map<QString, QJsonObject> Rows(const QString& json) {
    std::map<QString, QJsonObject> rows;
    for (const QJsonValue& v : QJsonDocument::fromJson(Read(json)).object()["rows"].toArray())
      rows[QFileInfo(v.toObject()["file"].toString()).fileName()] = v.toObject();
    return rows;
  }
  // Hidden files below the folder that are our temporary files.
  static QStringList Temporaries(const QString& folder) {
    QStringList found;
    // Names starting with a dot are hidden on Unix. Without QDir::Hidden the list would stay
    // empty, and the checks for leftovers would pass whatever the program left behind.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
      if (QFileInfo(it.next()).fileName().startsWith(".kadrio-")) found << it.filePath();
    return found;
  }
};

// A small tmpfs mounted on a folder of the test, unmounted at the end.
class SmallDisk {
 public:
  // The mount point has to exist before mount() is called. A refused mount does not fail here; it
  // is kept in mounted_, so that the test can skip itself.
  SmallDisk(const QString& folder, const char* size) : folder_(folder) {
    QDir().mkpath(folder);
    const QByteArray options = QByteArray("size=") + size;
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
  }
  // MNT_DETACH takes the mount out of the tree even if something on it is still open. The object
  // is local to the test body, so this runs before the fixture's QTemporaryDir deletes the folder.
  ~SmallDisk() {
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  QString folder_;
  bool mounted_ = false;
};

TEST_F(CliFaults, AFullDiskSaysSoAndLeavesNoFileUnderTheFinalName) {
  const SmallDisk disk(Path("disk"), "64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a mount namespace that allows it)";
  // A PNG of noise larger than the disk.
  QImage noise(300, 300, QImage::Format_RGB32);
  // The pattern is computed from the coordinates, so each run gets the same picture. At 3 bytes a
  // pixel it holds 300 * 300 * 3 = 270,000 bytes, about four times the 65,536 of the disk.
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF));
  ASSERT_TRUE(noise.save(Path("noise.png")));
  for (const char* name : {"disk/out.png", "disk/out.bmp"}) {
    const Result r = Cli({"convert", Path("noise.png"), Path(name)});
    SCOPED_TRACE(name);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(name)));
  }
  // A failed write has to remove its temporary file as well. A leftover would also take up room on
  // the small disk that the batch below uses.
  EXPECT_TRUE(Temporaries(Path("disk")).isEmpty());

  // The batch's reports: a file of hundreds of rows does not fit; the batch says so, and the
  // report is whole or not there.
  for (int i = 0; i < 400; ++i) Write(photos + QStringLiteral("/not-a-photo-with-a-long-name-%1.jpg").arg(i), "x");
  // The photos lie outside the small disk; just the output folder is on it.
  const Result batch = Batch({photos, "--template", "ID", "--out", Path("disk/ids")});
  EXPECT_EQ(batch.code, 1);
  // Photos that do not decode give exit code 1 too, so it is this message that shows the reports
  // failed.
  EXPECT_TRUE(batch.err.contains("No space left on device. The reports were not written.")) << batch.err.toStdString();
  EXPECT_FALSE(batch.out.contains("Reports:")) << batch.out.toStdString();
  for (const char* report : {"disk/ids/report.csv", "disk/ids/report.json"})
    EXPECT_FALSE(QFileInfo::exists(Path(report))) << report;
  EXPECT_TRUE(Temporaries(Path("disk")).isEmpty());
}

TEST_F(CliFaults, ACutJpegIsSaidAndRefusedUnlessTheFrameLiesInWhatWasRead) {
  Portrait(Path("whole.jpg"));
  const QByteArray whole = Read(Path("whole.jpg"));
  // The JPEG stores its rows from the top down, so a shortened file keeps its header, with the
  // full 768x768 size, and loses the lower rows. At 35 percent the frame reaches into the lost
  // part; at 99 percent it does not.
  Write(Path("cut.jpg"), whole.left(whole.size() * 35 / 100));
  Write(Path("tail.jpg"), whole.left(whole.size() * 99 / 100));

  const Result info = Plain({"info", Path("whole.jpg"), Path("cut.jpg")});
  EXPECT_EQ(info.code, 1);
  EXPECT_TRUE(info.out.contains("whole.jpg: 768x768 JPEG\n")) << info.out.toStdString();
  EXPECT_TRUE(info.out.contains("cut.jpg: 768x768 JPEG, the file is cut short: only the top ")) << info.out.toStdString();

  const Result cut = Cli({"photo", Path("cut.jpg"), Path("cut-id.jpg"), "--template", "ID"});
  EXPECT_EQ(cut.code, 1);
  EXPECT_TRUE(cut.err.contains("The file is cut short: ")) << cut.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path("cut-id.jpg")));
  // Only the last rows missing: the frame lies in what was read, and the photo is made.
  const Result tail = Cli({"photo", Path("tail.jpg"), Path("tail-id.jpg"), "--template", "ID"});
  EXPECT_EQ(tail.code, 0) << tail.err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("tail-id.jpg")));

  ASSERT_TRUE(QFile::rename(Path("cut.jpg"), photos + "/cut.jpg"));
  Batch({photos, "--template", "ID", "--out", out});
  const auto rows = Rows(out + "/report.json");
  // Checked with ASSERT because at() below throws when the row is missing.
  ASSERT_EQ(rows.count("cut.jpg"), 1u);
  EXPECT_EQ(rows.at("cut.jpg")["status"].toString(), "unreadable");
  EXPECT_TRUE(rows.at("cut.jpg")["message"].toString().startsWith("The file is cut short: "));
}

TEST_F(CliFaults, ResumeChecksAKeptPhotoTheEarlierReportDoesNotKnow) {
  Portrait(photos + "/anna.jpg");
  Write(photos + "/junk.jpg", "x");
  ASSERT_EQ(Batch({photos, "--template", "ID", "--out", out}).code, 1);  // junk.jpg does not decode
  // The verdict of the first run is kept for comparison. Once the reports are deleted, the resumed
  // run can reach the same verdict only by checking the kept photo again.
  const QString verdict = Rows(out + "/report.json").at("anna.jpg")["verdict"].toString();
  ASSERT_FALSE(verdict.isEmpty());
  // A run killed before its report: the photos are there, the report is not.
  ASSERT_TRUE(QFile::remove(out + "/report.json"));
  ASSERT_TRUE(QFile::remove(out + "/report.csv"));
  // A file that is no photo under a photo's output name cannot pass.
  Portrait(photos + "/ben.jpg");
  // An output name is the photo's base name followed by the template's, so ben.jpg becomes
  // ben_ID.jpg. With that name taken, --resume treats ben.jpg as done, although what lies there is
  // no picture.
  Write(out + "/ben_ID.jpg", "not a photo");
  const Result resumed = Batch({photos, "--template", "ID", "--out", out, "--resume"});
  EXPECT_EQ(resumed.code, 1);
  const auto rows = Rows(out + "/report.json");
  EXPECT_EQ(rows.at("anna.jpg")["status"].toString(), "already written");
  EXPECT_EQ(rows.at("anna.jpg")["verdict"].toString(), verdict);
  EXPECT_FALSE(rows.at("anna.jpg")["checks"].toArray().isEmpty());
  EXPECT_EQ(rows.at("ben.jpg")["status"].toString(), "already written");
  EXPECT_EQ(rows.at("ben.jpg")["verdict"].toString(), "unknown");
  EXPECT_TRUE(rows.at("ben.jpg")["message"].toString().contains("counts as not passed"));
  const QByteArray csv = Read(out + "/report.csv");
  // The verdict cell comes right after the status, so two commas in a row here would mean a kept
  // photo reported without a verdict.
  EXPECT_FALSE(csv.contains("yes,already written,,")) << csv.toStdString();
  EXPECT_TRUE(csv.contains("/ben_ID.jpg,yes,already written,unknown,")) << csv.toStdString();
}

TEST_F(CliFaults, NamesThatLookLikeFormulasAreTextInTheCsvAndExactInTheJson) {
  const QStringList names = {"=HYPERLINK(\"x\").jpg", "+SUM(1,2).jpg", "@cmd.jpg", "-2+3.jpg"};
  for (const QString& n : names) Write(photos + "/" + n, "x");
  // Named as they are in the working folder, and written beside them: the cells start with
  // the names.
  test::RunProgram(QStringLiteral(KADRIO_CLI), QStringList{"batch"} + names + QStringList{"--template", "ID", "--out", ".", "--settings", settings}, photos);
  // The batch ran inside the photos folder with "--out .", so its reports are there.
  out = photos;
  const auto rows = Rows(out + "/report.json");
  for (const QString& n : names) {
    ASSERT_EQ(rows.count(n), 1u) << n.toStdString();
    EXPECT_EQ(rows.at(n)["file"].toString(), n);
  }
  const QByteArray csv = Read(out + "/report.csv");
  // Every cell of every row: none starts a formula.
  int cells = 0;
  // The first three bytes are left out so that the first cell is judged by the text after them.
  // Splitting at newlines before looking at quotes works because none of the names contains a
  // newline.
  for (QByteArray line : csv.mid(3).split('\n')) {
    line = line.trimmed();
    if (line.isEmpty()) continue;
    bool quoted = false;
    QByteArray cell;
    // Closes one cell: counts it, checks its first character and empties it for the next. The test
    // for an empty cell comes first because cell[0] needs at least one character.
    const auto end = [&] {
      ++cells;
      EXPECT_FALSE(!cell.isEmpty() && QByteArray("=+-@\t\r").contains(cell[0])) << cell.toStdString();
      cell.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // A doubled quote inside a quoted cell stands for one quote, and ++i skips its second half.
      // This has to be tested before the plain quote, which would toggle the state instead.
      // Quoting also matters for commas: the one in +SUM(1,2).jpg must not split the cell in two.
      if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') cell += c, ++i;
      else if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) end();
      else cell += c;
    }
    // No comma follows the last cell of a line, so it is closed here.
    end();
  }
  // Twelve columns in five rows, the header and one for each of the four names. The count also
  // shows that the loop really saw the cells it is meant to check.
  EXPECT_EQ(cells, 12 * 5);
  EXPECT_TRUE(csv.contains(",'=HYPERLINK") || csv.contains("\"'=HYPERLINK")) << csv.toStdString();
}

TEST_F(CliFaults, EveryOddEntryOfAFolderIsReportedWithItsReason) {
  Portrait(photos + "/anna.jpg");
  Portrait(photos + "/IMG_0001.JPG");
  const QByteArray folder = QFile::encodeName(photos);
  // A relative link target is resolved from the link's own folder. So self.jpg points to itself,
  // ping.jpg and pong.jpg point to each other, and gone.jpg points to a name that does not exist.
  ASSERT_EQ(::symlink("self.jpg", (folder + "/self.jpg").constData()), 0);
  ASSERT_EQ(::symlink("pong.jpg", (folder + "/ping.jpg").constData()), 0);
  ASSERT_EQ(::symlink("ping.jpg", (folder + "/pong.jpg").constData()), 0);
  ASSERT_EQ(::symlink("nowhere.jpg", (folder + "/gone.jpg").constData()), 0);
  // Opening a named pipe for reading normally blocks until a writer appears, and none does here. A
  // batch that simply opened it would hang; the time limit on waitForFinished turns that into a
  // failure.
  ASSERT_EQ(::mkfifo((folder + "/pipe.jpg").constData(), 0644), 0);
  // A name that is not UTF-8, with a photo in it.
  const QByteArray odd = folder + "/caf\xE9.jpg";
  // A QString cannot carry the lone byte 0xE9 through to the file system, so Qt makes the copy
  // under a plain name and the POSIX rename gives it the raw bytes.
  ASSERT_TRUE(QFile::copy(photos + "/anna.jpg", Path("copy.jpg")));
  ASSERT_EQ(::rename(QFile::encodeName(Path("copy.jpg")).constData(), odd.constData()), 0);

  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.start(QStringLiteral(KADRIO_CLI), {"batch", photos, "--template", "ID", "--out", out, "--settings", settings});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QJsonArray rows = QJsonDocument::fromJson(Read(out + "/report.json")).object()["rows"].toArray();
  std::map<QString, QJsonObject> byName;
  for (const QJsonValue& v : rows) byName[QFileInfo(v.toObject()["file"].toString()).fileName()] = v.toObject();
  // In the last name the bytes EF BF BD are the UTF-8 form of U+FFFD, the replacement character
  // that the report shows for the byte it cannot decode.
  const struct {
    const char* name;
    const char* status;
    const char* says;
  } cases[] = {
      {"anna.jpg", "written", ""},
      {"IMG_0001.JPG", "written", ""},
      {"self.jpg", "unreadable", "loop"},
      {"ping.jpg", "unreadable", "loop"},
      {"pong.jpg", "unreadable", "loop"},
      {"gone.jpg", "unreadable", "points to nothing"},
      {"pipe.jpg", "unreadable", "named pipe"},
      {"caf\xEF\xBF\xBD.jpg", "written", "not UTF-8"},
  };
  // Together with the count inside the loop, this shows that no entry was dropped and no
  // unexpected one added.
  EXPECT_EQ(byName.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromUtf8(c.name);
    ASSERT_EQ(byName.count(name), 1u);
    EXPECT_EQ(byName.at(name)["status"].toString(), c.status) << byName.at(name)["message"].toString().toStdString();
    EXPECT_TRUE(byName.at(name)["message"].toString().contains(c.says));
  }
  // The undecodable byte becomes an underscore in the output name: "caf", "_" and then "_ID".
  EXPECT_TRUE(QFileInfo::exists(out + "/caf__ID.jpg"));
  EXPECT_TRUE(QFileInfo::exists(out + "/IMG_0001_ID.jpg"));

  // The same name given on the command line is found.
  QProcess sh;
  sh.setWorkingDirectory(dir.path());
  // QProcess takes its arguments as QString, so the shell's printf builds the byte: octal 351 is
  // 0xE9. The program's path is passed as $0, and exec replaces the shell, so the exit code is
  // that of kadrio-cli.
  sh.start("/bin/sh", {"-c", "exec \"$0\" info \"$(printf 'photos/caf\\351.jpg')\"", QStringLiteral(KADRIO_CLI)});
  ASSERT_TRUE(sh.waitForFinished(60000));
  EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
  EXPECT_TRUE(QString::fromUtf8(sh.readAllStandardOutput()).contains("caf\uFFFD.jpg: 768x768 JPEG"));
  ::unlink(odd.constData());  // a name the temporary folder's clean-up cannot spell
}

TEST_F(CliFaults, AStaleTemporaryFileIsRemovedAndASecondBatchIsRefused) {
  // With forty photos and a single job, the first batch still has work left when its first output
  // appears, which is when the others are started.
  for (int i = 0; i < 40; ++i) Portrait(photos + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar('0')));
  ASSERT_TRUE(QDir().mkpath(out + "/sub"));
  Write(out + "/.kadrio-1a2b3c.tmp", "half a photo");
  Write(out + "/sub/.kadrio-ffff.tmp", "half a photo");
  // It shares the prefix of the two files above but does not end in .tmp, so it has to survive the
  // clean-up.
  Write(out + "/.kadrio-notes.txt", "not ours to remove");

  QProcess first;
  first.setWorkingDirectory(dir.path());
  first.start(QStringLiteral(KADRIO_CLI), {"batch", photos, "--template", "ID", "--out", out, "--jobs", "1", "--settings", settings});
  ASSERT_TRUE(first.waitForStarted());
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(out + "/p00_ID.jpg") && waited.elapsed() < 60000) QThread::msleep(5);
  // The first finished photo shows that the batch is past its start, so the stale files must be
  // gone by now although it is still running.
  ASSERT_TRUE(QFileInfo::exists(out + "/p00_ID.jpg"));
  EXPECT_FALSE(QFileInfo::exists(out + "/.kadrio-1a2b3c.tmp"));
  EXPECT_FALSE(QFileInfo::exists(out + "/sub/.kadrio-ffff.tmp"));
  EXPECT_TRUE(QFileInfo::exists(out + "/.kadrio-notes.txt"));

  // Held still, it keeps its lock while the others try.
  ::kill(pid_t(first.processId()), SIGSTOP);
  // Between the stop and the continue there are only EXPECT checks. An ASSERT would leave the test
  // early, with the first batch still stopped.
  const Result second = Batch({photos, "--template", "ID", "--out", out, "--resume"});
  EXPECT_EQ(second.code, 2);
  EXPECT_TRUE(second.err.contains("is in use by another batch")) << second.err.toStdString();
  const Result shard = Batch({photos, "--template", "ID", "--out", out, "--shard", "1/2"});
  EXPECT_EQ(shard.code, 2) << shard.err.toStdString();
  ::kill(pid_t(first.processId()), SIGCONT);
  // A stopped process never finishes, so this wait depends on the SIGCONT before it.
  ASSERT_TRUE(first.waitForFinished(120000));
  EXPECT_TRUE(first.readAllStandardError().contains("removed 2 temporary file(s)"));
  // Once it has ended the folder is free again; two shards share it.
  EXPECT_NE(Batch({photos, "--template", "ID", "--out", out, "--resume", "--shard", "1/2"}).code, 2);
}

TEST_F(CliFaults, OverwriteReplacesAPlantedLinkAndNotTheFileItPointsTo) {
  Portrait(photos + "/anna.jpg");
  Write(Path("precious.txt"), "keep me");
  ASSERT_TRUE(QDir().mkpath(out));
  ASSERT_EQ(::symlink(QFile::encodeName(Path("precious.txt")).constData(), QFile::encodeName(out + "/anna_ID.jpg").constData()), 0);
  const Result r = Batch({photos, "--template", "ID", "--out", out, "--overwrite"});
  // Had the batch opened the output name and written through the link, the photo would have
  // replaced this text.
  EXPECT_EQ(Read(Path("precious.txt")), QByteArray("keep me"));
  EXPECT_FALSE(QFileInfo(out + "/anna_ID.jpg").isSymLink());
  EXPECT_FALSE(QImage(out + "/anna_ID.jpg").isNull()) << r.err.toStdString();
  // Without --overwrite a planted link, even one to nothing, is left as it is.
  ASSERT_EQ(::symlink(QFile::encodeName(Path("new.txt")).constData(), QFile::encodeName(out + "/ben_ID.jpg").constData()), 0);
  Portrait(photos + "/ben.jpg");
  Batch({photos, "--template", "ID", "--out", out});
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(QFileInfo::exists(Path("new.txt")));
  // An existence test that follows links calls a dangling one absent. The status shows that the
  // link itself counts as taking the name.
  EXPECT_EQ(Rows(out + "/report.json").at("ben.jpg")["status"].toString(), "exists");
}

TEST_F(CliFaults, APhotoWhoseSheetFailsIsNotLeftAndResumeMakesAMissingSheet) {
  Portrait(photos + "/anna.jpg");
  // The sheet cannot be written: a folder stands at its name.
  ASSERT_TRUE(QDir().mkpath(out + "/anna_ID_sheet.jpg"));
  // --overwrite can replace a file but not this folder, so the photo gets made and its sheet does
  // not.
  const Result r = Batch({photos, "--template", "ID", "--out", out, "--sheet", "--overwrite"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Rows(out + "/report.json").at("anna.jpg")["status"].toString(), "failed");
  EXPECT_FALSE(QFileInfo::exists(out + "/anna_ID.jpg"));
  // A photo kept from a run whose sheet was not made: --resume makes the sheet, keeps the photo.
  ASSERT_TRUE(QDir().rmdir(out + "/anna_ID_sheet.jpg"));
  Batch({photos, "--template", "ID", "--out", out});
  ASSERT_TRUE(QFileInfo::exists(out + "/anna_ID.jpg"));
  // The modification time tells a kept photo from one that was made again with the same content.
  const QDateTime photoTime = QFileInfo(out + "/anna_ID.jpg").lastModified();
  const Result resumed = Batch({photos, "--template", "ID", "--out", out, "--sheet", "--resume"});
  EXPECT_FALSE(QImage(out + "/anna_ID_sheet.jpg").isNull()) << resumed.err.toStdString();
  EXPECT_EQ(QFileInfo(out + "/anna_ID.jpg").lastModified(), photoTime);
  // The status is "written" and not "already written", because this run did make the sheet even
  // though it kept the photo.
  EXPECT_EQ(Rows(out + "/report.json").at("anna.jpg")["status"].toString(), "written");
}

TEST_F(CliFaults, MessagesSayWhatIsWrong) {
  ASSERT_TRUE(QDir().mkpath(Path("folder.jpg")));
  const Result folder = Plain({"info", Path("folder.jpg"), Path("missing")});
  EXPECT_TRUE(folder.err.contains("folder.jpg: Cannot read 'folder.jpg': it is a folder, not a picture file.")) << folder.err.toStdString();
  EXPECT_TRUE(folder.err.contains("missing: Cannot open 'missing': No such file or directory.")) << folder.err.toStdString();
  EXPECT_FALSE(folder.err.contains("Unknown picture file extension"));

  Portrait(photos + "/anna.jpg");
  const Result same = Batch({photos, "--template", "ID", "--out", photos});
  EXPECT_EQ(same.code, 2);
  EXPECT_TRUE(same.err.contains("is among them, and what lies in it is left out as output")) << same.err.toStdString();

  // huge.png cannot be read; it no longer hides behind huge.jpg's output name.
  Portrait(photos + "/huge.jpg");
  // The file starts with the PNG signature and goes on with bytes that are no PNG data, so it is
  // recognised but does not decode. Its output name would be huge_ID.jpg, the same as for
  // huge.jpg.
  Write(photos + "/huge.png", "\x89PNG\r\n\x1a\n broken");
  Batch({photos, "--template", "ID", "--out", out});
  const auto rows = Rows(out + "/report.json");
  EXPECT_EQ(rows.at("huge.png")["status"].toString(), "unreadable");
  EXPECT_FALSE(rows.at("huge.png")["message"].toString().contains("same output file"));
}

TEST_F(CliFaults, ValuesOutOfRangeAreNamedAndNeverWrapped) {
  ASSERT_TRUE(WithRoom(QImage(Face("astronaut.jpg"))).save(Path("anna.png")));
  // The Cut template needs its length spelled out, since a QByteArray made from a plain literal
  // ends at the first NUL: ten characters up to the equals sign, then 3, NUL, space, 5 and newline
  // make 15. In Wide, 2147483647 is the largest 32-bit int, so multiplying it would overflow.
  const QByteArray templates = QByteArray(
      "[ID]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\n"
      "[Deep]\nFramWidth=35\nFramHeight=45\nMin=60\nMax=80\n"
      "[Narrow]\nFramWidth=0\nFramHeight=45\nMin=29\nMax=34\n"
      "[Wide]\nFramWidth=2147483647\nFramHeight=45\nMin=29\nMax=34\n"
      "[Upside]\nFramWidth=35\nFramHeight=45\nMin=34\nMax=29\n"
      "[Cut]\n") + QByteArray("FramWidth=3\0 5\n", 15) + "FramHeight=45\nMin=29\nMax=34\n";
  // Code 0 marks a bad value in [Data] that is replaced or ignored with a warning, and the photo
  // is still made. Code 1 marks a bad template, for which no default is taken.
  struct Case {
    QByteArray data;
    const char* templ;
    int code;
    const char* says;
  } cases[] = {
      {"JPEG_Quality=256\n", "ID", 0, "JPEG_Quality=256 lies outside 1 to 100, so the default 80 is used"},
      {"JPEG_Quality=-5\n", "ID", 0, "JPEG_Quality=-5 lies outside 1 to 100"},
      {"Image_Size=1\n", "ID", 0, "Image_Size=1 is below 100 pixels"},
      {"", "Deep", 1, "Max=80 in the template \"Deep\" lies above the frame's height FramHeight=45 mm"},
      {"", "Narrow", 1, "FramWidth=0 in the template \"Narrow\" lies outside 1 to 1000 mm"},
      {"", "Wide", 1, "FramWidth=2147483647 in the template \"Wide\""},
      {"", "Upside", 1, "Min=34 in the template \"Upside\" lies above Max=29"},
      {"", "Cut", 1, "FramWidth in the template \"Cut\" holds a NUL byte after \"3\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // JPEG_Quality=85 is added just for the Image_Size case. The cases that set the quality
    // themselves must not have the key twice.
    Write(settings, "[Data]\nCapture_Dpi=100\n" + (c.data.isEmpty() || c.data.startsWith("JPEG") ? c.data : "JPEG_Quality=85\n" + c.data) + templates);
    // Without this, the width check could pass on a photo left by an earlier case.
    QFile::remove(Path("id.jpg"));
    const Result r = Cli({"photo", Path("anna.png"), Path("id.jpg"), "--template", c.templ});
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("too little room")) << r.err.toStdString();
    if (c.code == 0) {
      // Made at the default quality, and at the size 100 dpi gives, not wrapped nor shrunk.
      EXPECT_TRUE(r.out.contains("JPEG quality " + QByteArray(c.data.startsWith("JPEG") ? "80." : "85."))) << r.out.toStdString();
      // 35 mm at 100 dpi is 137.8, rounded to 138. An Image_Size of 1 taken at its word would have
      // shrunk the photo.
      EXPECT_EQ(QImage(Path("id.jpg")).width(), 138);
    }
  }
  // A Settings file over 4 MB is said to be too large, not to hold no templates.
  QByteArray big = "[Data]\nJPEG_Quality=80\n" + templates;
  // The padding is one long comment line after valid templates, so size is the one thing wrong
  // with the file. It is 5 * 1024 * 1024 bytes, which the message gives as 5.0 MB, counting 1024 *
  // 1024 bytes to the MB.
  big += "; " + QByteArray(5 * 1024 * 1024, 'x') + "\n";
  Write(settings, big);
  const Result large = Cli({"photo", Path("anna.png"), Path("id.jpg"), "--template", "ID"});
  EXPECT_EQ(large.code, 1);
  EXPECT_TRUE(large.err.contains("is too large to read: it holds 5.0 MB, and a Settings file is at most 4 MB"))
      << large.err.toStdString();
  EXPECT_FALSE(large.err.contains("which has no templates"));
}

}  // namespace
