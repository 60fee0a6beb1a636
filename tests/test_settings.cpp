// The typed global settings and the paper sizes: defaults, ranges, bad values, round trips.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "imaging/PaperSize.h"
#include "settings/DocumentRules.h"
#include "settings/Settings.h"
#include "settings/SettingsCheck.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

// Exercises the reading, writing and checking of the typed settings, the per-template document
// rules and the parsing of paper sizes. Tests on the fixture get a temporary folder of their own;
// they put raw bytes into the settings file there, open it with TIniFile and compare the typed
// result with what those bytes should mean. Reading is lenient, a bad value giving the default,
// while CheckDataSettings refuses one with an error. SetUp only builds the path, so until a test
// writes the file it does not exist. The paper size tests need no file.
class DataSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path;
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("kadrio.ini"));
  }
  // Replaces the whole file, since opening with WriteOnly alone truncates it, so nothing from an
  // earlier case carries over. The QFile closes as it goes out of scope, which flushes the bytes
  // before a TIniFile opens the path.
  void Put(const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

TEST_F(DataSettingsTest, MissingFileGivesEveryDefault) {
  EXPECT_EQ(ReadDataSettings(TIniFile(path)), DataSettings{});
  // The comparison above would still pass if a default changed, as both sides would change
  // together; the literal values below pin them.
  const DataSettings d;
  EXPECT_EQ(d.jpegQuality, 80);
  EXPECT_FALSE(d.noFrame);
  EXPECT_EQ(d.imageSize, -1);
  EXPECT_EQ(d.captureSource, 0);
  EXPECT_EQ(d.captureDpi, 0);
  EXPECT_TRUE(d.paperSize.isEmpty());
  EXPECT_EQ(d.paperGap, 2);
  EXPECT_FALSE(d.cutLines);
  EXPECT_EQ(d.suggestHead, 0);
  EXPECT_EQ(d.saveCountry, QStringLiteral("UK"));
}

// A number past its limit is not clamped to it: a gap of 21 reads as the default 2, not as 20, and
// 2401 dpi reads as 0, not 2400. A leading $ marks hexadecimal: $12C is 256 + 32 + 12 = 300.
TEST_F(DataSettingsTest, ValuesOutsideTheirRangeOrNotIntegersReadAsTheDefault) {
  struct Case {
    const char* line;
    // A pointer to member lets one table cover several integer fields; the bool fields have
    // another type and so a test of their own.
    int32_t DataSettings::*field;
    int32_t expected;
  };
  const Case cases[] = {
      {"Capture_Dpi=300", &DataSettings::captureDpi, 300},
      {"Capture_Dpi=2400", &DataSettings::captureDpi, 2400},
      {"Capture_Dpi=2401", &DataSettings::captureDpi, 0},
      {"Capture_Dpi=100000", &DataSettings::captureDpi, 0},
      {"Capture_Dpi=-300", &DataSettings::captureDpi, 0},
      {"Capture_Dpi=3OO", &DataSettings::captureDpi, 0},
      {"Capture_Dpi=$12C", &DataSettings::captureDpi, 300},
      {"Capture_Source=1", &DataSettings::captureSource, 1},
      {"Capture_Source=2", &DataSettings::captureSource, 0},
      {"Capture_Source=-1", &DataSettings::captureSource, 0},
      {"Paper_Gap=0", &DataSettings::paperGap, 0},
      {"Paper_Gap=20", &DataSettings::paperGap, 20},
      {"Paper_Gap=21", &DataSettings::paperGap, 2},
      {"Paper_Gap=-1", &DataSettings::paperGap, 2},
      {"Paper_Gap=2.5", &DataSettings::paperGap, 2},
      {"Suggest_Head=1", &DataSettings::suggestHead, 1},
      {"Suggest_Head=0", &DataSettings::suggestHead, 0},
      {"Suggest_Head=2", &DataSettings::suggestHead, 0},
      {"Suggest_Head=-1", &DataSettings::suggestHead, 0},
      {"Suggest_Head=yes", &DataSettings::suggestHead, 0},
      {"Suggest_Head=$1", &DataSettings::suggestHead, 1},
      // The older keys take any 32-bit integer, as they always have.
      {"Image_Size=100000", &DataSettings::imageSize, 100000},
      {"Image_Size=-5", &DataSettings::imageSize, -5},
      {"JPEG_Quality=0x50", &DataSettings::jpegQuality, 80},
      {"JPEG_Quality=300", &DataSettings::jpegQuality, 300},
      {"JPEG_Quality=80.5", &DataSettings::jpegQuality, 80},
  };
  for (const Case& c : cases) {
    Put(QByteArray("[Data]\n") + c.line + "\n");
    EXPECT_EQ(ReadDataSettings(TIniFile(path)).*c.field, c.expected) << c.line;
  }
}

// Any integer but 0 is true, so 2 and -1 count as true. Words are not integers and fall back to
// false, even "true".
TEST_F(DataSettingsTest, BooleansReadAsIntegers) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"yes", false}, {"true", false}, {"", false}};
  for (const auto& [value, expected] : cases) {
    Put(QByteArray("[Data]\nNo_Frame=") + value + "\nCut_Lines=" + value + "\n");
    const DataSettings d = ReadDataSettings(TIniFile(path));
    EXPECT_EQ(d.noFrame, expected) << value;
    EXPECT_EQ(d.cutLines, expected) << value;
  }
}

TEST_F(DataSettingsTest, WriteThenReadGivesTheSameSettingsAndKeepsTemplates) {
  Put("[UK]\nFramWidth=35\n[Data]\nSave_Country=UK\n");
  // The numbers set below differ from their defaults, so a key that was not written would read
  // back as its default and break the equality.
  DataSettings s;
  s.jpegQuality = 90;
  s.noFrame = true;
  s.imageSize = 600;
  s.captureSource = 1;
  s.captureDpi = 300;
  s.paperSize = QStringLiteral("4x6in");
  s.paperGap = 3;
  s.cutLines = true;
  s.suggestHead = 1;
  s.straighten = true;
  TIniFile ini(path);
  WriteDataSettings(ini, s);
  EXPECT_EQ(ReadDataSettings(ini), s);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("UK"), QStringLiteral("FramWidth"), 0), 35);
  // The order also matters: Data is updated where it stands, after UK, and not added a second
  // time.
  EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("UK"), QStringLiteral("Data")}));
}

TEST_F(DataSettingsTest, DocumentRuleWords) {
  // The words vary in case and carry spaces around them, and "No  Glare" has two spaces inside;
  // each must still match its rule.
  Put("[USA]\nBackground_Edit=Refused\nGlasses=forbidden\nExpression= smile \nHead_Cover=religious\n"
      "Rules_Source=https://example.org/photo\n"
      "[ICAO]\nFramWidth=35\n"
      "[Odd]\nGlasses=sometimes\nBackground_Edit=allowed\nExpression=neutral\nHead_Cover=forbidden\n"
      "[Spaced]\nGlasses=No  Glare\n");
  const TIniFile ini(path);
  const DocumentRules usa = ReadDocumentRules(ini, QStringLiteral("USA"));
  EXPECT_TRUE(usa.backgroundEditRefused);
  EXPECT_EQ(usa.glasses, GlassesRule::Forbidden);
  EXPECT_EQ(usa.expression, ExpressionRule::SmileAllowed);
  EXPECT_EQ(usa.headCover, HeadCoverRule::ReligiousOnly);
  EXPECT_EQ(usa.source, QStringLiteral("https://example.org/photo"));
  EXPECT_TRUE(usa.notice.isEmpty()) << usa.notice.toStdString();

  // Absent keys are the general rules, said nowhere.
  const DocumentRules icao = ReadDocumentRules(ini, QStringLiteral("ICAO"));
  EXPECT_FALSE(icao.backgroundEditRefused);
  EXPECT_EQ(icao.glasses, GlassesRule::General);
  EXPECT_EQ(icao.expression, ExpressionRule::General);
  EXPECT_EQ(icao.headCover, HeadCoverRule::General);
  EXPECT_TRUE(icao.source.isEmpty());
  EXPECT_TRUE(icao.notice.isEmpty());

  // A word the key does not take reads as the general rule and is named; the others still count.
  const DocumentRules odd = ReadDocumentRules(ini, QStringLiteral("Odd"));
  EXPECT_EQ(odd.glasses, GlassesRule::General);
  // "allowed" is a word this key takes, so it gives false without appearing in the notice below.
  EXPECT_FALSE(odd.backgroundEditRefused);
  EXPECT_EQ(odd.expression, ExpressionRule::Neutral);
  EXPECT_EQ(odd.headCover, HeadCoverRule::Forbidden);
  EXPECT_EQ(odd.notice.toStdString(),
            "Glasses \"sometimes\" is not forbidden or no glare in the template \"Odd\"; the general rules are used");

  EXPECT_EQ(ReadDocumentRules(ini, QStringLiteral("Spaced")).glasses, GlassesRule::NoGlare);
}

// Unlike the reader, which turns 2 into the default, the check throws.
TEST(SettingsCheckTest, SuggestHeadIsZeroOrOne) {
  DataSettings s;
  for (const int32_t v : {0, 1}) {
    s.suggestHead = v;
    EXPECT_NO_THROW(CheckDataSettings(s)) << v;
  }
  s.suggestHead = 2;
  try {
    CheckDataSettings(s);
    // Without this, a check that threw nothing would let the test pass.
    ADD_FAILURE() << "2 was taken";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Suggest the head's marking (Suggest_Head) must be from 0 to 1, not 2");
  }
}

// Sizes come back in millimetres, in the order written: 4x6in is 4 * 25.4 = 101.6 by 6 * 25.4 =
// 152.4. Without a unit the numbers are already millimetres.
TEST(PaperSizeTest, NamedSizesAndMillimetres) {
  struct Case {
    const char* text;
    double w, h;
  };
  const Case cases[] = {
      {"4x6in", 101.6, 152.4},  {"4X6IN", 101.6, 152.4}, {" 5x7in ", 127.0, 177.8}, {"10x15cm", 100.0, 150.0},
      {"13x18cm", 130.0, 180.0}, {"A6", 105.0, 148.0},    {"a5", 148.0, 210.0},      {"A4", 210.0, 297.0},
      {"letter", 215.9, 279.4}, {"102x152", 102.0, 152.0}, {"89 x 127", 89.0, 127.0}, {"100.5X148", 100.5, 148.0},
      {"10x1000", 10.0, 1000.0},
  };
  for (const Case& c : cases) {
    const auto p = ParsePaperSize(QString::fromLatin1(c.text));
    // Stops the test here, because reading through an empty optional below would be undefined.
    ASSERT_TRUE(p.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(p->widthMm, c.w) << c.text;
    EXPECT_DOUBLE_EQ(p->heightMm, c.h) << c.text;
  }
}

// Each side must lie from 10 to 1000 mm, so 9x100 and 100x1001 fail just outside the limits. "4x6"
// fails too, as without a unit it means 4 by 6 mm.
TEST(PaperSizeTest, RefusesAnythingElse) {
  for (const char* text : {"", "  ", "axb", "4x6", "x", "100x", "x100", "9x100", "100x1001", "-100x150",
                           "100x150x2", "1e2x150", "100,5x150", "A7", "4x6inch", "100..5x150", ".x150",
                           "99999999999999x1"}) {
    EXPECT_FALSE(ParsePaperSize(QString::fromLatin1(text)).has_value()) << text;
  }
  EXPECT_TRUE(PaperSizeRefusal(QStringLiteral("axb")).startsWith(QStringLiteral("\"axb\" is not a paper size")));
}

}  // namespace
}  // namespace kadrio
