// The one safe write (every write and the sync checked, nothing under the final name on a
// failure, a link replaced and not followed), file names kept as bytes, the CSV's formula
// guard, a cut JPEG's rows, the checks of values a photo is made with, the fuzz target's list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <set>

#include "cli/BatchReport.h"
#include "formats/PictureRegistry.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"
#include "platform/errors.h"
#include "settings/SettingsCheck.h"

using namespace kadrio;

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison can tell an absent file from
// an empty one.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden and system entries are listed too, because a leftover temporary file has a name starting
// with a dot and a plain listing would pass over it.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes take at most 1000 bytes each, then the disk is full.
ssize_t FullAfterAKilobyte(int fd, const void* data, size_t size) {
  // The count lasts from call to call. The failing call sets it back to 0, so the next attempt
  // again starts with 1000 bytes of room.
  static thread_local size_t written = 0;
  if (written >= 1000) {
    written = 0;
    errno = ENOSPC;
    return -1;
  }
  // A short write, not an error: of 5000 bytes the first call takes 1000, and only the call for
  // the rest meets the full disk. The writer therefore has to go on after a partial write to see
  // the failure.
  const ssize_t n = ::write(fd, data, std::min<size_t>(size, 1000 - written));
  if (n > 0) written += size_t(n);
  return n;
}
// The comma operator sets errno first and then gives -1 as the result.
int SyncFails(int) { return errno = EIO, -1; }

// Puts the replacement calls in place for one scope. The destructor restores the defaults even
// when an exception or a failed ASSERT leaves the scope early, so later tests write normally.
struct Hooks {
  explicit Hooks(WriteCalls calls) { SetWriteCallsForTests(calls); }
  ~Hooks() { SetWriteCallsForTests({}); }
};

TEST(SafeWrite, AFailedWriteOrSyncLeavesTheOldFileAndNoTemporaryFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("report.csv");
  const QByteArray big(5000, 'x');
  struct Case {
    const char* name;
    WriteCalls calls;
    const char* reason;
  } cases[] = {
      {"full disk", {FullAfterAKilobyte, nullptr}, "No space left on device"},
      {"sync fails", {nullptr, SyncFails}, "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool existed : {false, true}) {
      QFile::remove(path);
      // Written before the hooks are set, so the old content reaches the disk through the normal
      // calls.
      if (existed) WriteFileSafely(path, "old");
      const Hooks hooks(c.calls);
      try {
        WriteFileSafely(path, big);
        ADD_FAILURE() << "written";
      } catch (const FileError& e) {
        // The reason is the system's text for the errno set by the hook, so that value must
        // survive until the message is built.
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + path.toStdString() + "\". " + c.reason);
      }
      EXPECT_EQ(Read(path), existed ? QByteArray("old") : QByteArray("<missing>"));
      // Comparing the whole listing also catches a temporary file left under any name.
      EXPECT_EQ(Entries(dir.path()), existed ? QStringList{"report.csv"} : QStringList{});
    }
  }
  // The hooks went out of scope with the loop body, so the same write now succeeds and replaces
  // whatever was there.
  WriteFileSafely(path, big);
  EXPECT_EQ(Read(path), big);
}

TEST(SafeWrite, ALinkIsReplacedItselfUnlessFollowingIsAsked) {
  QTemporaryDir dir;
  const QString target = dir.filePath("elsewhere.txt"), link = dir.filePath("photo.jpg");
  WriteFileSafely(target, "precious");
  // An unusual mode, so that the check at the end can tell kept permissions from those a new file
  // would normally get.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
  // The link text is relative and counts from the link's own folder, not from the working
  // directory of the test.
  ASSERT_EQ(::symlink("elsewhere.txt", QFile::encodeName(link).constData()), 0);
  WriteFileSafely(link, "new photo");
  EXPECT_EQ(Read(target), QByteArray("precious"));
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Read(link), QByteArray("new photo"));

  // The first write left an ordinary file under this name, and symlink fails when the name exists.
  ASSERT_TRUE(QFile::remove(link));
  ASSERT_EQ(::symlink("elsewhere.txt", QFile::encodeName(link).constData()), 0);
  WriteFileSafely(link, "settings", AtLink::Follow);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Read(target), QByteArray("settings"));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // the replaced file's permissions kept
  EXPECT_TRUE(IsOwnTemporaryName(".kadrio-1f.tmp"));
  EXPECT_FALSE(IsOwnTemporaryName(".kadrio-notes.tmp"));
}

TEST(NativePath, NamesThatAreNotUtf8ComeBackAsTheSameBytes) {
  const struct {
    QByteArray native;
    // True when the bytes are not valid UTF-8 as a whole; one stray byte after a valid character
    // is enough.
    bool foreign;
  } cases[] = {
      {"caf\xC3\xA9.jpg", false}, {"caf\xE9.jpg", true},          {"\xFF\xFE", true},
      {"\xF0\x9F\x98\x80\x80.png", true}, {"\xC0\xAF", true}, {"\xED\xA0\x80", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.native.toHex().toStdString());
    const QString path = PathFromNative(c.native);
    EXPECT_EQ(NativeFromPath(path), c.native);
    EXPECT_EQ(HasForeignBytes(path), c.foreign);
  }
  // Display text loses information: the lone byte E9 turns into U+FFFD, so it cannot be used to
  // find the file again.
  EXPECT_EQ(DisplayPath(PathFromNative("caf\xE9.jpg")), QString::fromUtf8("caf\uFFFD.jpg"));
}

TEST(BatchReport, CellsThatWouldStartAFormulaAreText) {
  // The apostrophe goes in front first, then the usual CSV quoting applies: "+SUM(1,2).jpg" holds
  // a comma and gets both, "@cmd.jpg" only the apostrophe. An equals sign further in, as in "a=b",
  // changes nothing.
  EXPECT_EQ(cli::CsvLine({"=HYPERLINK(\"x\").jpg", "+SUM(1,2).jpg", "@cmd.jpg", "-2+3.jpg", "\tx", "a=b", ""}),
            "\"'=HYPERLINK(\"\"x\"\").jpg\",\"'+SUM(1,2).jpg\",'@cmd.jpg,'-2+3.jpg,'\tx,a=b,\r\n");
  EXPECT_EQ(cli::CsvLine({"\rx"}), "\"'\rx\"\r\n");
}

TEST(CutFiles, AJpegCutShortSaysWhichRowsItHeld) {
  RegisterStandardReaders();
  QImage picture(64, 256, QImage::Format_RGB32);
  // Green equals the row number, 0 to 255 over the 256 rows, so a decoded pixel tells which row it
  // came from.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 4, y, (x * y) & 0xFF));
  QByteArray whole;
  QBuffer buffer(&whole);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(picture));
  ReadPart part;
  PictureRegistry::Instance().LoadFromBytes("jpg", whole, nullptr, &part);
  EXPECT_TRUE(part.whole);
  EXPECT_EQ(part.read, QRect(0, 0, 64, 256));
  // Without its end-of-image marker the file still holds every row.
  PictureRegistry::Instance().LoadFromBytes("jpg", whole.left(whole.size() - 2), nullptr, &part);
  EXPECT_TRUE(part.whole);
  const QImage cut = PictureRegistry::Instance().LoadFromBytes("jpg", whole.left(whole.size() / 2), nullptr, &part);
  EXPECT_FALSE(part.whole);
  EXPECT_EQ(part.read.left(), 0);
  EXPECT_EQ(part.read.top(), 0);
  EXPECT_EQ(part.read.width(), 64);
  // Half the bytes need not hold half the rows, so the height is only bounded: more than 16 and
  // less than 192.
  EXPECT_GT(part.read.height(), 16);
  EXPECT_LT(part.read.height(), 256 * 3 / 4);
  // What was read matches the picture; the rows are whole.
  for (int y = 0; y < part.read.height(); ++y) EXPECT_NEAR(qGreen(cut.pixel(10, y)), y, 24) << y;
  EXPECT_EQ(CutShortText(part, 64, 256),
            "the file is cut short: only the top " + std::to_string(part.read.height()) + " of its 256 rows could be read");
}

TEST(ValuesForPhotos, OutOfRangeValuesAreNamedAndNotWrapped) {
  // A quality outside 1 to 100 becomes 80 and an unusable size becomes 0, each with one notice.
  // Sizes 0 and -1 are accepted as they are: {300, -1} gives a single notice, for the quality. Cut
  // to a byte, 300 would have passed as 44.
  struct Case {
    int32_t quality, imageSize, wantQuality, wantSize;
    int notices;
  } cases[] = {
      {256, 0, 80, 0, 1}, {300, -1, 80, -1, 1}, {-5, 600, 80, 600, 1}, {100, 1, 100, 0, 1}, {1, 99, 1, 0, 1},
      {90, 100, 90, 100, 0},
  };
  for (const Case& c : cases) {
    DataSettings s;
    s.jpegQuality = c.quality;
    s.imageSize = c.imageSize;
    QStringList notices;
    BoundDataForPhotos(s, notices);
    EXPECT_EQ(s.jpegQuality, c.wantQuality) << c.quality;
    EXPECT_EQ(s.imageSize, c.wantSize) << c.imageSize;
    EXPECT_EQ(notices.size(), c.notices) << notices.join(' ').toStdString();
  }
  struct Frame {
    FrameTemplate frame;
    const char* says;  // "" when it can be used
  } frames[] = {
      {{35, 45, 29, 34}, ""},
      {{0, 45, 29, 34}, "FramWidth=0 in the template \"T\" lies outside 1 to 1000 mm"},
      {{-3, 45, 29, 34}, "FramWidth=-3 in the template \"T\""},
      {{INT32_MAX, 45, 29, 34}, "FramWidth=2147483647 in the template \"T\""},
      {{35, 0, 29, 34}, "FramHeight=0"},
      {{35, 45, 0, 34}, "Min=0 in the template \"T\" must be at least 1 mm"},
      {{35, 45, 34, 29}, "Min=34 in the template \"T\" lies above Max=29"},
      {{35, 45, 60, 80}, "Max=80 in the template \"T\" lies above the frame's height FramHeight=45 mm"},
  };
  for (const Frame& f : frames) {
    const auto problem = TemplateSizeProblem("T", f.frame);
    // An empty text marks a usable frame, for which no problem may be returned.
    if (!*f.says) {
      EXPECT_FALSE(problem) << *problem;
    } else {
      ASSERT_TRUE(problem) << f.says;
      EXPECT_NE(problem->find(f.says), std::string::npos) << *problem;
    }
  }
}

TEST(FuzzTargets, TheRegistryTargetTriesEveryExtensionTheProgramReads) {
  RegisterStandardReaders();
  QFile script(QStringLiteral(KADRIO_RESOURCES "/../fuzz/run.sh"));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(script.readAll());
  // The search text is 21 characters long, which is the offset used below to reach the first word
  // after the bracket.
  const qsizetype from = text.indexOf("REGISTRY_EXTENSIONS=(");
  ASSERT_GE(from, 0);
  const QString list = text.mid(from + 21, text.indexOf(')', from) - from - 21);
  std::set<std::string> listed;
  for (const QString& word : list.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) listed.insert(word.toStdString());
  // Checked in one direction only: an extension listed in the script but not registered goes
  // unreported.
  for (const std::string& e : PictureRegistry::Instance().Extensions()) EXPECT_TRUE(listed.count(e)) << e;
}

}  // namespace
