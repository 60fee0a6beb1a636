// A template's record in the Settings file, read and written without any window.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "forms/TemplateRecord.h"
#include "platform/errors.h"

using namespace kadrio;

namespace {

// Each test gets its own temporary folder, removed with the fixture, so no file carries over from
// one test to another.
class TemplateRecordTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString Path() const { return dir.filePath(QStringLiteral("t.ini")); }
  // The file is closed when the function returns, so the content is complete before anything reads
  // it.
  void Write(const QByteArray& content) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // A file that cannot be opened reads as empty, so a missing file and an empty one look the same
  // here.
  QByteArray Read() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

}  // namespace

TEST_F(TemplateRecordTest, ReadsEveryKeyAndDefaultsTheMissingOnes) {
  // The note holds a backslash and an n in the file, which must be read as a line break. [Bare]
  // has no keys at all, so every one of its values has to be a default.
  Write("[Data]\nJPEG_Quality=90\n[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=2\nRows=1\n"
        "Additional=two\\nlines\nPixels=600x600-1200x1200\nMax_KB=240\n[Bare]\n");
  const TIniFile ini(Path());
  const TemplateRecord usa = ReadTemplateRecord(ini, QStringLiteral("USA"));
  EXPECT_EQ(usa.framWidth, 51);
  EXPECT_EQ(usa.framHeight, 51);
  EXPECT_EQ(usa.min, 25);
  EXPECT_EQ(usa.max, 35);
  EXPECT_EQ(usa.cols, 2);
  EXPECT_EQ(usa.rows, 1);
  EXPECT_EQ(usa.additional, QStringLiteral("two\nlines"));
  EXPECT_EQ(usa.online.pixels, QStringLiteral("600x600-1200x1200"));
  EXPECT_EQ(usa.online.maxKb, QStringLiteral("240"));

  const TemplateRecord bare = ReadTemplateRecord(ini, QStringLiteral("Bare"));
  EXPECT_EQ(bare.framWidth, 35);
  EXPECT_EQ(bare.framHeight, 45);
  EXPECT_EQ(bare.min, 29);
  EXPECT_EQ(bare.max, 34);
  EXPECT_EQ(bare.cols, 4);
  EXPECT_EQ(bare.rows, 2);
  EXPECT_TRUE(bare.additional.isEmpty());
  EXPECT_TRUE(bare.online.pixels.isEmpty());
  EXPECT_TRUE(bare.online.maxKb.isEmpty());
}

TEST_F(TemplateRecordTest, WrittenRecordReadsBackAndKeepsTheKeyOrder) {
  TemplateRecord r;
  r.framWidth = 40;
  r.framHeight = 50;
  r.min = 30;
  r.max = 36;
  r.cols = 3;
  r.rows = 3;
  r.additional = QStringLiteral("a\nb");
  r.online.maxKb = QStringLiteral("300");
  {
    // The block ends the writer's life before the file is read, and the reading back below uses a
    // new TIniFile, so it cannot be served from the writer's memory.
    TIniFile ini(Path());
    WriteTemplateRecord(ini, QStringLiteral("Mine"), r);
  }
  // Pixels was left empty and gets no line. The line break in the note is written as a backslash
  // and an n, keeping the record at one line per key.
  EXPECT_EQ(Read(), QByteArray("[Mine]\nFramWidth=40\nFramHeight=50\nMin=30\nMax=36\nCols=3\nRows=3\n"
                               "Additional=a\\nb\nMax_KB=300\n"));
  const TemplateRecord back = ReadTemplateRecord(TIniFile(Path()), QStringLiteral("Mine"));
  EXPECT_EQ(back.framWidth, 40);
  EXPECT_EQ(back.rows, 3);
  EXPECT_EQ(back.additional, r.additional);
  EXPECT_EQ(back.online.maxKb, QStringLiteral("300"));
}

TEST_F(TemplateRecordTest, AnUnreadableLimitIsNeverWritten) {
  TemplateRecord r;
  r.online.maxKb = QStringLiteral("lots");
  TIniFile ini(Path());
  EXPECT_THROW(WriteTemplateRecord(ini, QStringLiteral("Mine"), r), Error);
  // Looks only at the limit; whether the keys before it were written is left open.
  EXPECT_EQ(ReadTemplateRecord(TIniFile(Path()), QStringLiteral("Mine")).online.maxKb, QString());
}

// The names keep the file's order, with Japan last; sorting is the work of SortedTemplateNames.
TEST_F(TemplateRecordTest, NamesLeaveOutTheSettingsSectionInAnyCase) {
  Write("[UK]\n[data]\n[USA]\n[Japan]\n");
  EXPECT_EQ(TemplateNames(TIniFile(Path())), (QStringList{"UK", "USA", "Japan"}));
}

// Blanks at the ends and letter case are ignored in the comparison, but a name that merely
// contains the word, such as "My data", is allowed.
TEST(RefuseReservedName, BlankAndTheSettingsSectionAreRefused) {
  for (const char* name : {"", "   ", "Data", " data ", "DATA"})
    EXPECT_THROW(RefuseReservedName(QString::fromLatin1(name)), Error) << '"' << name << '"';
  for (const char* name : {"UK", "Data2", "My data"}) EXPECT_NO_THROW(RefuseReservedName(QString::fromLatin1(name)));
}

// "UK" stays ahead of "uk" because it came first in the input, so the sort has to be stable.
TEST(SortedTemplateNames, ByNameIgnoringCaseKeepingTheFileOrderOfEqualNames) {
  EXPECT_EQ(SortedTemplateNames({"zeta", "USA-DV", "alpha", "Japan", "UK", "Beta", "uk"}),
            (QStringList{"alpha", "Beta", "Japan", "UK", "uk", "USA-DV", "zeta"}));
  EXPECT_TRUE(SortedTemplateNames({}).isEmpty());
}
