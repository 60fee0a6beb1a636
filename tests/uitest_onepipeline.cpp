// The window and the command line make a photo through the same pipeline: the same photo,
// marking and Settings file give the same JPEG from Ctrl+R and "Save as a JPEG" as from
// "kadrio-cli photo", straightened or not, single or on photo paper.
#include <QFile>
#include <QImage>
#include <QPainter>

#include "CliRun.h"
#include "FormsFixture.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class OnePipeline : public FormsTest {};

TEST_F(OnePipeline, TheWindowAndTheCommandLineMakeTheSamePhoto) {
  struct Case {
    const char* name;
    const char* straighten;
    bool sheet;
  };
  const Case cases[] = {
      {"single photo", "0", false},
      {"single photo, straightened", "1", false},
      {"sheet on photo paper, straightened", "1", true},
  };
  // The astronaut's labelled crown and chin (tests/data/faces/README.md), at 1:1 in the window,
  // with 64 rows of its top edge repeated above it: the frame of 29 mm lies inside the photo,
  // turned too (a frame that would leave it is not straightened).
  const QImage astronaut(DataPath(QStringLiteral("faces/astronaut.jpg")));
  ASSERT_FALSE(astronaut.isNull());
  constexpr int kAbove = 64;
  QImage taller(astronaut.width(), astronaut.height() + kAbove, QImage::Format_RGB32);
  {
    QPainter p(&taller);
    p.drawImage(QRect(0, 0, astronaut.width(), kAbove), astronaut.copy(0, 0, astronaut.width(), 1));
    p.drawImage(0, kAbove, astronaut);
  }
  const QString input = dir.filePath(QStringLiteral("astronaut.png"));
  ASSERT_TRUE(taller.save(input, "PNG"));
  const int crownX = 230, crownY = 16 + kAbove, chinY = 180 + kAbove;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(QByteArray("[Data]\nJPEG_Quality=85\nNo_Frame=1\nCapture_Source=1\nCapture_Dpi=300\n"
                             "Paper_Size=4x6in\nPaper_Gap=1\nCut_Lines=1\nSuggest_Head=0\nSave_Country=UK\n"
                             "Straighten=") +
                  c.straighten + "\n\n[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=4\nRows=2\n");
    StartProgram();
    Form1->resize(900, 700);
    QTest::qWait(1);
    dialogs->openAnswers.push_back(input);
    Form1->Loadafile1Click();
    ASSERT_TRUE(Form1->PhotoLoaded());
    ASSERT_EQ(Form1->Image1->DisplayedRect(), Rect(0, 0, 512, 512 + kAbove));  // shown 1:1

    Drag(Form1->Image1, QPoint(crownX, crownY), QPoint(crownX, chinY));
    ASSERT_TRUE(Form1->Shape2->isVisible());
    CtrlKey(Form1, Qt::Key_R);
    ASSERT_FALSE(Form2->Picture().isNull());
    if (c.straighten[0] == '1') {
      EXPECT_TRUE(Form2->NoticeText->text().contains(QStringLiteral("Straightened")))
          << Form2->NoticeText->text().toStdString();
    }
    if (c.sheet) Form2->iletheimage1Click();
    const QString fromWindow = dir.filePath(QStringLiteral("window.jpg"));
    dialogs->saveAnswers.push_back(fromWindow);
    CtrlKey(Form2, Qt::Key_S);
    ASSERT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join(QLatin1Char('\n')).toStdString();

    const QString fromCli = dir.filePath(QStringLiteral("cli.jpg"));
    QStringList args{QStringLiteral("photo"), input, fromCli, QStringLiteral("--crown"),
                     QStringLiteral("%1,%2").arg(crownX).arg(crownY), QStringLiteral("--chin"),
                     QString::number(chinY), QStringLiteral("--settings"), SettingsFile(),
                     QStringLiteral("--template"), QStringLiteral("UK")};
    if (c.sheet) args << QStringLiteral("--sheet");
    const ProgramResult r = RunProgram(QStringLiteral(KADRIO_CLI), args, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const QByteArray windowBytes = Bytes(fromWindow), cliBytes = Bytes(fromCli);
    ASSERT_FALSE(windowBytes.isEmpty());
    const QImage windowPicture = QImage::fromData(windowBytes), cliPicture = QImage::fromData(cliBytes);
    ASSERT_FALSE(cliPicture.isNull());
    EXPECT_EQ(windowPicture.size(), cliPicture.size());
    EXPECT_TRUE(windowPicture == cliPicture);
    EXPECT_EQ(windowBytes, cliBytes);  // the same density and quality too
    if (c.sheet) {
      // 6 x 4 in at the photo's own density (413 pixels over 35 mm: 299.7 dpi)
      EXPECT_NEAR(windowPicture.width(), 1800, 3);
      EXPECT_NEAR(windowPicture.height(), 1200, 2);
    } else {
      EXPECT_EQ(windowPicture.size(), QSize(413, 531));
    }

    DestroyForms();
    QFile::remove(fromWindow);
    QFile::remove(fromCli);
  }
}
