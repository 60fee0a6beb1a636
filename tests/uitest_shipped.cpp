// The first start with the shipped Settings file: its templates listed, its first one selected.
#include "FormsFixture.h"

#include <algorithm>

#include "forms/HeadSuggestion.h"
#include "settings/IniFile.h"

using namespace kadrio;
using namespace kadrio::test;

class Shipped : public FormsTest {};

TEST_F(Shipped, FirstStartListsTheShippedTemplatesWithTheFirstSelected) {
  QFile shipped(QStringLiteral(KADRIO_RESOURCES "/kadrio.ini"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QByteArray content = shipped.readAll();
  WriteSettings(content);
  StartProgram();

  QStringList sections = TIniFile(SettingsFile()).ReadSections();
  sections.removeAll(QStringLiteral("Data"));
  ASSERT_EQ(Form1->Country->count(), sections.size());
  EXPECT_GT(sections.size(), 40);
  // Listed by name, whatever the file's order.
  std::sort(sections.begin(), sections.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  for (int i = 0; i < sections.size(); ++i) EXPECT_EQ(Form1->Country->itemText(i), sections[i]);
  EXPECT_EQ(Form1->Country->currentIndex(), sections.indexOf(QStringLiteral("ICAO")));
  EXPECT_EQ(Form1->Country->currentText(), "ICAO");
  EXPECT_EQ(CurrentTemplate, "ICAO");
  EXPECT_EQ(Form1->W->Value(), 35);
  EXPECT_EQ(Form1->H->Value(), 45);
  EXPECT_EQ(Form1->Min->Value(), 32);
  EXPECT_EQ(Form1->Max->Value(), 36);
  // The certainty of the figures ends the note's first line, where the user sees it.
  EXPECT_TRUE(Form1->Additional->toPlainText().startsWith(
      "Generic ICAO 9303-style portrait [OFFICIAL-COPY]\nPlain light-coloured"));
  EXPECT_EQ(Form1->JpegQuality, 90);
  EXPECT_TRUE(Form1->NoFrame);
  EXPECT_EQ(Form1->CaptureSource, 1);
  EXPECT_EQ(Form1->CaptureDpi, 300);
  EXPECT_EQ(Form1->PaperSize, "4x6in");
  EXPECT_TRUE(Form1->CutLines);
  EXPECT_TRUE(Form1->Suggester->Enabled());
  EXPECT_TRUE(dialogs->errors.isEmpty());
  // Reading changed nothing in the file.
  EXPECT_EQ(ReadSettings(), content);
}
