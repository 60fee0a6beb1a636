// The shipped Settings file, read with the program's own store, against the table it is made from.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "imaging/PaperSize.h"
#include "settings/DocumentRules.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace kadrio {
namespace {

const QString kShipped = QStringLiteral(KADRIO_RESOURCES "/kadrio.ini");
const QString kTable = QStringLiteral(KADRIO_RESOURCES "/data/id-photo-requirements.tsv");

using Row = QHash<QString, QString>;

// The table's rows by column name. Its text fields hold no tab, so a plain split serves.
std::vector<Row> ReadTable() {
  QFile f(kTable);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  const QStringList header = lines.value(0).split(u'\t');
  std::vector<Row> rows;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split(u'\t');
    Row row;
    for (qsizetype c = 0; c < header.size(); ++c) row[header[c].trimmed()] = cells.value(c).trimmed();
    rows.push_back(row);
  }
  return rows;
}

bool HasHead(const Row& r) { return !r[QStringLiteral("head_min_mm")].isEmpty() && !r[QStringLiteral("head_max_mm")].isEmpty(); }

int WholeMm(const QString& text) { return static_cast<int>(std::floor(text.toDouble() + 0.5)); }

TEST(ShippedSettings, DataSectionHoldsTheRecommendedSettings) {
  ASSERT_TRUE(QFile::exists(kShipped));
  const TIniFile ini(kShipped);
  const DataSettings d = ReadDataSettings(ini);
  EXPECT_EQ(d.jpegQuality, 90);
  EXPECT_TRUE(d.noFrame);
  EXPECT_EQ(d.captureSource, 1);
  EXPECT_EQ(d.captureDpi, 300);
  EXPECT_EQ(d.imageSize, -1);  // absent: the program's own default
  EXPECT_EQ(d.paperSize, QStringLiteral("4x6in"));
  EXPECT_TRUE(d.cutLines);
  EXPECT_EQ(d.suggestHead, 1);  // the head's marking is suggested after each load
  EXPECT_GE(d.paperGap, 1);
  // The first template is the one selected at the first start.
  const QStringList sections = ini.ReadSections();
  ASSERT_GE(sections.size(), 2);
  EXPECT_EQ(sections[0], kDataSection);
  EXPECT_EQ(d.saveCountry, sections[1]);
}

TEST(ShippedSettings, AFewTemplatesCarryTheTableFigures) {
  const TIniFile ini(kShipped);
  struct Case {
    const char* name;
    int w, h, min, max, cols, rows;
    const char* noteHas;
  };
  const Case cases[] = {
      {"UK", 35, 45, 29, 34, 4, 2, "Source: https://www.gov.uk/photos-for-passports"},
      {"ICAO", 35, 45, 32, 36, 4, 2, "Source: https://www.boca.gov.tw/"},
      {"USA", 51, 51, 25, 35, 1, 2, "white or off-white"},
      {"Canada", 50, 70, 31, 36, 2, 1, "Canadian passport"},
      {"China-ID", 26, 32, 21, 21, 5, 3, "Online: 358x441 px"},
      {"USA-visa", 51, 51, 25, 35, 1, 2, "Online: 600x600-1200x1200 px, at most 240 kB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString s = QString::fromLatin1(c.name);
    ASSERT_TRUE(ini.SectionExists(s));
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("FramWidth"), -1), c.w);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("FramHeight"), -1), c.h);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("Min"), -1), c.min);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("Max"), -1), c.max);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("Cols"), -1), c.cols);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("Rows"), -1), c.rows);
    const QString note = UnescapeNote(ini.ReadString(s, QStringLiteral("Additional"), QString()));
    EXPECT_TRUE(note.contains(QString::fromLatin1(c.noteHas))) << note.toStdString();
  }
}

// Every row with a head height is a template with its figures and its source; the others are left out.
TEST(ShippedSettings, EveryRowWithAHeadHeightAndNoOther) {
  const std::vector<Row> rows = ReadTable();
  ASSERT_EQ(rows.size(), 153u);
  const TIniFile ini(kShipped);
  int templates = 0;
  for (const Row& r : rows) {
    const QString name = r[QStringLiteral("name")];
    SCOPED_TRACE(name.toStdString());
    if (!HasHead(r)) {
      EXPECT_FALSE(ini.SectionExists(name));
      continue;
    }
    ++templates;
    ASSERT_TRUE(ini.SectionExists(name));
    EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("FramWidth"), -1), WholeMm(r[QStringLiteral("width_mm")]));
    EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("FramHeight"), -1), WholeMm(r[QStringLiteral("height_mm")]));
    EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("Min"), -1), r[QStringLiteral("head_min_mm")].toInt());
    EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("Max"), -1), r[QStringLiteral("head_max_mm")].toInt());
    EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("Cols"), -1), r[QStringLiteral("cols")].toInt());
    EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("Rows"), -1), r[QStringLiteral("rows")].toInt());
    const QString stored = ini.ReadString(name, QStringLiteral("Additional"), QString());
    EXPECT_LT(stored.size(), TIniFile::MaxValueLength);
    const QString note = UnescapeNote(stored);
    EXPECT_TRUE(note.contains(r[QStringLiteral("source_url")]));
    // The certainty of the figures, on the note's first line.
    const QRegularExpression tag(QStringLiteral("\\[(OFFICIAL-COPY|OFFICIAL|UNCONFIRMED)"));
    const QRegularExpressionMatch sure = tag.match(r[QStringLiteral("note")]);
    if (sure.hasMatch()) {
      EXPECT_TRUE(note.section(u'\n', 0, 0).endsWith(QLatin1Char('[') + sure.captured(1) + QLatin1Char(']')))
          << note.toStdString();
    }
    // The document's rules read back without a notice: every word the generator writes is one the program takes.
    const DocumentRules rules = ReadDocumentRules(ini, name);
    EXPECT_TRUE(rules.notice.isEmpty()) << rules.notice.toStdString();
    const bool anyRule = rules.backgroundEditRefused || rules.glasses != GlassesRule::General ||
                         rules.expression != ExpressionRule::General || rules.headCover != HeadCoverRule::General;
    EXPECT_EQ(!rules.source.isEmpty(), anyRule);
    // The photo check's keys, where the table states them.
    EXPECT_EQ(ini.ReadString(name, QStringLiteral("Background"), QString()), r[QStringLiteral("background")]);
    EXPECT_EQ(ini.ReadString(name, QStringLiteral("Eye_Line"), QString()), r[QStringLiteral("eye_line_mm")]);
  }
  EXPECT_EQ(templates, 92);
  EXPECT_EQ(ini.ReadSections().size(), templates + 1);
  EXPECT_EQ(ini.ReadString(QStringLiteral("Data"), QStringLiteral("Straighten"), QString()), QStringLiteral("1"));
}

// The rules of a few documents as the table's words give them; absent keys are the general rules.
TEST(ShippedSettings, AFewTemplatesCarryTheDocumentsRules) {
  const TIniFile ini(kShipped);
  struct Case {
    const char* name;
    bool editRefused;
    GlassesRule glasses;
    ExpressionRule expression;
    HeadCoverRule headCover;
    const char* sourceHas;  // empty: no Rules_Source
  };
  const Case cases[] = {
      {"UK", true, GlassesRule::NoGlare, ExpressionRule::Neutral, HeadCoverRule::ReligiousOnly, "gov.uk/photos-for-passports"},
      {"USA", false, GlassesRule::Forbidden, ExpressionRule::SmileAllowed, HeadCoverRule::ReligiousOnly, "123passportphoto"},
      {"Germany", true, GlassesRule::General, ExpressionRule::Neutral, HeadCoverRule::General, "diplo.de"},
      {"Japan-residence", false, GlassesRule::General, ExpressionRule::General, HeadCoverRule::Forbidden, "shirofunet.com"},
      {"ICAO", false, GlassesRule::General, ExpressionRule::General, HeadCoverRule::General, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    ASSERT_TRUE(ini.SectionExists(name));
    const DocumentRules rules = ReadDocumentRules(ini, name);
    EXPECT_EQ(rules.backgroundEditRefused, c.editRefused);
    EXPECT_EQ(rules.glasses, c.glasses);
    EXPECT_EQ(rules.expression, c.expression);
    EXPECT_EQ(rules.headCover, c.headCover);
    if (*c.sourceHas) {
      EXPECT_TRUE(rules.source.contains(QLatin1String(c.sourceHas))) << rules.source.toStdString();
    } else {
      EXPECT_TRUE(rules.source.isEmpty()) << rules.source.toStdString();
    }
    EXPECT_TRUE(rules.notice.isEmpty());
  }
}

// Cols x Rows of every template fit 4 x 6 in paper with Paper_Gap between the photos and around
// the block, in one orientation; one millimetre more gap would not fit them all.
TEST(ShippedSettings, EveryTemplateFitsThePaperWithTheGap) {
  const TIniFile ini(kShipped);
  const DataSettings d = ReadDataSettings(ini);
  const std::optional<PaperSize> paper = ParsePaperSize(d.paperSize);
  ASSERT_TRUE(paper);
  auto fits = [&](const QString& name, int gap) {
    const int w = ini.ReadInteger(name, QStringLiteral("FramWidth"), 0);
    const int h = ini.ReadInteger(name, QStringLiteral("FramHeight"), 0);
    const int cols = ini.ReadInteger(name, QStringLiteral("Cols"), 0);
    const int rows = ini.ReadInteger(name, QStringLiteral("Rows"), 0);
    const double across = cols * w + (cols + 1) * gap, down = rows * h + (rows + 1) * gap;
    return (across <= paper->widthMm && down <= paper->heightMm) ||
           (across <= paper->heightMm && down <= paper->widthMm);
  };
  QStringList templates = ini.ReadSections();
  templates.removeAll(kDataSection);
  bool allFitWider = true;
  for (const QString& name : templates) {
    EXPECT_TRUE(fits(name, d.paperGap)) << name.toStdString();
    allFitWider = allFitWider && fits(name, d.paperGap + 1);
  }
  EXPECT_FALSE(allFitWider);
}

}  // namespace
}  // namespace kadrio
