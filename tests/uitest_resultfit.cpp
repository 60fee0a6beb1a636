// The result window as a new user meets it: sized to its picture within the screen, every
// status text shown whole (on more lines when needed), the saved file named with its size,
// and the photo check run again after Resize to view.
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "FormsFixture.h"
#include "forms/PhotoCheckWindow.h"
#include "forms/WindowPlace.h"
#include "output/JpegHeader.h"
#include "vision/HeadFinder.h"

using namespace kadrio;
using namespace kadrio::test;

// ---------------------------------------------------------------- the plain rules

TEST(ResultLayout, StatusTextsGoOnTheFewestLinesInOrder) {
  struct Case {
    const char* name;
    std::vector<int> widths;
    int width;
    std::vector<int> lines;
  } cases[] = {
      {"all fit", {100, 80, 90}, 400, {0, 0, 0}},
      {"the last moves down", {200, 80, 150}, 400, {0, 0, 1}},
      {"each on its own", {200, 300, 250}, 400, {0, 1, 2}},
      {"an empty notice takes no room", {200, 0, 180}, 400, {0, 0, 0}},
      {"an empty notice adds no line", {380, 0, 100}, 400, {0, 0, 1}},
      {"a first text wider than the bar stays first", {500, 100}, 400, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusTextLines(c.widths, c.width, 10), c.lines);
  }
}

TEST(ResultLayout, TheClientFitsThePictureWithinTheRoom) {
  struct Case {
    QSize picture, room;
    QSize client;
  } cases[] = {
      {{413, 531}, {1000, 1000}, {413, 554}},  // its own size, the status below
      {{602, 602}, {500, 523}, {500, 523}},    // reduced to the room, square kept
      {{1200, 400}, {600, 900}, {600, 223}},   // a wide picture reduced by its width
      {{100, 80}, {1000, 1000}, {258, 103}},   // never narrower than the designed width
  };
  for (const Case& c : cases) EXPECT_EQ(ClientSizeForPicture(c.picture, c.room, 23, 258), c.client) << c.picture.width();
}

TEST(ResultLayout, TheMainWindowTakesThePhotosShape) {
  const QRect room(0, 0, 1600, 1000);
  const QRect portrait(500, 100, 576, 720);
  struct Case {
    const char* name;
    QSize photo;
    QRect current, fitted;
  } cases[] = {
      {"landscape 4:3 keeps the height", {4032, 3024}, portrait, QRect(308, 100, 960, 720)},
      {"portrait 3:4 narrows", {3024, 4032}, portrait, QRect(518, 100, 540, 720)},
      {"a panorama is held by the screen's width", {8000, 2000}, portrait, QRect(0, 260, 1600, 400)},
      {"a tall strip is kept readable", {100, 2000}, portrait, QRect(608, 100, 360, 720)},
      {"moved back onto the screen", {4032, 3024}, QRect(1200, 400, 576, 720), QRect(640, 280, 960, 720)},
      {"no photo: unchanged", {0, 0}, portrait, portrait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitToPhotoShape(c.current, c.photo, room, 360), c.fitted);
  }
}

// ---------------------------------------------------------------- the window

class ResultFit : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
  }
  static QRect Room() { return Form2->screen()->availableGeometry(); }
  // Every status text shown is drawn whole and inside the window.
  static void ExpectStatusWhole() {
    for (QLabel* t : {Form2->StatusText, Form2->NoticeText, Form2->Check->Summary}) {
      if (t->text().isEmpty()) continue;
      SCOPED_TRACE(t->text().toStdString());
      EXPECT_TRUE(t->isVisible());
      EXPECT_GE(t->width(), t->sizeHint().width());
      const QRect in(t->mapTo(Form2, QPoint(0, 0)), t->size());
      EXPECT_TRUE(Form2->rect().contains(in)) << in.x() << "," << in.y() << " " << in.width() << "x" << in.height();
      EXPECT_GE(in.top(), Form2->Image1->geometry().bottom());  // below the picture, not over it
    }
  }
  static bool Checked() {
    const QString t = Form2->Check->Summary->text();
    return !t.contains(QStringLiteral("checking"));
  }
};

TEST_F(ResultFit, APortraitPhotoOpensAtItsOwnSizeWithTheStatusWhole) {
  Form2->TakeCapture(PatternPhoto(413, 531).convertToFormat(QImage::Format_BGR888));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  Form2->ShowCaptureNotice(QStringLiteral("Enlarged 1.7\u00D7: the photo holds 241 pixels across the frame"));
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 20000);
  QCoreApplication::processEvents();
  // The picture at its own size, the window no wider than it needs.
  const TRect shown = Form2->Image1->DisplayedRect();
  EXPECT_EQ(QSize(shown.Width(), shown.Height()), QSize(413, 531));
  EXPECT_EQ(Form2->width(), 413);
  EXPECT_GT(Form2->StatusHeight(), 23);  // the three texts need more than one line at this width
  ExpectStatusWhole();
  EXPECT_TRUE(Room().contains(Form2->frameGeometry()));
}

TEST_F(ResultFit, APictureLargerThanTheScreenIsReducedIntoIt) {
  const QSize big(Room().width() * 2, Room().height() * 3);
  Form2->TakeCapture(QImage(big, QImage::Format_BGR888));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 20000);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Room().contains(Form2->frameGeometry()));
  const TRect shown = Form2->Image1->DisplayedRect();
  EXPECT_LT(shown.Width(), big.width());
  // Reduced, not cut: the picture's shape on screen within a pixel.
  EXPECT_NEAR(double(shown.Width()) / shown.Height(), double(big.width()) / big.height(), 0.01);
  ExpectStatusWhole();
}

// Tiling refits the window to the sheet, and UNDO back to the photo refits it to the photo.
TEST_F(ResultFit, ASheetAndThePhotoBackFromItEachFitTheWindow) {
  Form1->PaperSize = QStringLiteral("4x6in");
  Form1->Cols->SetValue(4);
  Form1->Rows->SetValue(2);
  Form2->TakeCapture(PatternPhoto(413, 531).convertToFormat(QImage::Format_BGR888));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  const QSize photoWindow = Form2->size();
  Form2->iletheimage1->trigger();
  ASSERT_EQ(Form2->State.kind, PictureKind::PaperSheet);
  QTest::qWait(20);
  const QSize sheet = Form2->Picture().size();
  const TRect shown = Form2->Image1->DisplayedRect();
  // The sheet fills the picture's room one way and leaves at most a pixel the other way.
  EXPECT_TRUE(Form2->Image1->width() - shown.Width() <= 1 || Form2->Image1->height() - shown.Height() <= 1);
  EXPECT_NEAR(double(shown.Width()) / shown.Height(), double(sheet.width()) / sheet.height(), 0.01);
  EXPECT_TRUE(Room().contains(Form2->frameGeometry()));
  Form2->UNDO1->trigger();
  QTest::qWait(20);
  EXPECT_EQ(Form2->State.kind, PictureKind::SinglePhoto);
  EXPECT_EQ(Form2->width(), photoWindow.width());
  const TRect back = Form2->Image1->DisplayedRect();
  EXPECT_EQ(QSize(back.Width(), back.Height()), QSize(413, 531));
}

TEST_F(ResultFit, ANarrowedWindowMovesTheTextsToMoreLinesAndKeepsThemWhole) {
  Form2->TakeCapture(PatternPhoto(413, 531).convertToFormat(QImage::Format_BGR888));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  Form2->ShowCaptureNotice(QStringLiteral("Straightened 2.0\u00B0"));
  QTRY_VERIFY_WITH_TIMEOUT(Checked(), 20000);
  for (const int width : {900, 420, 300}) {
    SCOPED_TRACE(width);
    Form2->resize(width, 600);
    QTest::qWait(20);
    ExpectStatusWhole();
    EXPECT_EQ(Form2->Image1->height(), 600 - Form2->StatusHeight());
  }
  // Narrower than a text: the window keeps the size it was given, and the text's tooltip holds it whole.
  Form2->resize(120, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(Form2->StatusText->toolTip(), Form2->StatusText->text());
}

TEST_F(ResultFit, CtrlSSaysWhereItSavedAndTheSize) {
  Form2->TakeCapture(PatternPhoto(413, 531).convertToFormat(QImage::Format_BGR888));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  const QString path = dir.filePath(QStringLiteral("photo-UK.jpg"));
  dialogs->saveAnswers.push_back(path);
  QTest::keyClick(Form2, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(QFileInfo::exists(path));
  QTest::qWait(50);  // a late resize would have put the picture's size back by now
  const int64_t bytes = QFileInfo(path).size();
  const int dpi = ReadJpegHeader(path).dpi;
  ASSERT_GT(dpi, 0);
  EXPECT_EQ(Form2->StatusText->text(), QStringLiteral("   Saved %1: 413 \u00d7 531, %2 dpi, %3.%4 kB")
                                           .arg(path)
                                           .arg(dpi)
                                           .arg(bytes / 1000)
                                           .arg(bytes / 100 % 10));
  ExpectStatusWhole();
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

// Ctrl+P on a sheet for 4 x 6 in photo paper proposes that paper to the printer dialog, turned
// as the sheet is; a single photo leaves the printer's own page.
TEST_F(ResultFit, PrintingAPaperSheetProposesItsPaper) {
  Form1->PaperSize = QStringLiteral("4x6in");
  Form1->W->SetValue(35);
  Form1->H->SetValue(45);
  Form1->Cols->SetValue(4);
  Form1->Rows->SetValue(2);
  Form2->TakeCapture(PatternPhoto(413, 531).convertToFormat(QImage::Format_BGR888));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  std::vector<QPageLayout> proposed;
  dialogs::hooks().printerSetup = [&](QPrinter& printer, QWidget*) {
    proposed.push_back(printer.pageLayout());
    return false;  // cancelled: nothing printed
  };
  QTest::keyClick(Form2, Qt::Key_P, Qt::ControlModifier);  // the single photo
  QTest::keyClick(Form2, Qt::Key_T, Qt::ControlModifier);
  ASSERT_EQ(Form2->State.kind, PictureKind::PaperSheet);
  QTest::keyClick(Form2, Qt::Key_P, Qt::ControlModifier);
  ASSERT_EQ(proposed.size(), 2u);
  const QSizeF sheet = proposed[1].fullRect(QPageLayout::Millimeter).size();
  EXPECT_NEAR(sheet.width(), double(Form2->State.paperWidthMm), 0.05);
  EXPECT_NEAR(sheet.height(), double(Form2->State.paperHeightMm), 0.05);
  EXPECT_NEAR(std::max(sheet.width(), sheet.height()), 152.4, 0.05);
  EXPECT_NEAR(std::min(sheet.width(), sheet.height()), 101.6, 0.05);
  EXPECT_FALSE(proposed[0].pageSize().isEquivalentTo(proposed[1].pageSize()));
  EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
}

// Resize to view changes the picture: the photo check runs again on it, and the Photo check
// window, left open, shows the new picture's figures.
TEST_F(ResultFit, ResizeToViewChecksThePictureAgain) {
  Form1->CaptureSource = 1;
  const QImage photo = QImage(QStringLiteral(KADRIO_TEST_DATA "/faces/monalisa.jpg")).convertToFormat(QImage::Format_BGR888);
  ASSERT_FALSE(photo.isNull());
  Form2->TakeCapture(photo);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
  QTRY_VERIFY_WITH_TIMEOUT(Checked() && !Form2->Check->Report().checks.empty(), 20000);
  const auto value = [](const char* id) -> std::optional<double> {
    for (const auto& r : Form2->Check->Report().checks)
      if (r.id == id) return r.value;
    return std::nullopt;
  };
  const std::optional<double> before = value("eye_distance");
  ASSERT_TRUE(before) << "the face is found in the photo";
  Form2->Check->OpenWindow();
  ASSERT_TRUE(Form2->Check->Window->isVisible());

  QSignalSpy checked(Form2->Check, &PhotoCheckPanel::Checked);
  Form2->resize(photo.width() / 2, photo.height() / 2 + Form2->StatusHeight());
  QCoreApplication::processEvents();
  Form2->Resize1->trigger();
  const double ratio = double(Form2->Picture().width()) / photo.width();
  ASSERT_LT(ratio, 0.6);
  QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 20000);
  const std::optional<double> after = value("eye_distance");
  ASSERT_TRUE(after);
  EXPECT_NEAR(*after, *before * ratio, *before * 0.05);
  // The window's row for it (the rows follow the report) shows the figure of the picture now shown.
  const auto& checks = Form2->Check->Report().checks;
  const auto at = std::find_if(checks.begin(), checks.end(), [](const auto& r) { return r.id == "eye_distance"; });
  QTableWidget* table = Form2->Check->Window->Table;
  ASSERT_EQ(table->rowCount(), int(checks.size()));
  const QString shownValue = table->item(int(at - checks.begin()), 2)->text();
  EXPECT_NEAR(shownValue.section(u' ', 0, 0).toDouble(), *after, 0.5) << shownValue.toStdString();
}

// ---------------------------------------------------------------- the main window

class MainWindowFit : public FormsTest {
 protected:
  void Start(const QByteArray& data) {
    WriteSettings("[Data]\n" + data);
    StartProgram();
  }
  void Load(QSize size) {
    const QString path = dir.filePath(QStringLiteral("photo-%1x%2.png").arg(size.width()).arg(size.height()));
    ASSERT_TRUE(PatternPhoto(size.width(), size.height()).save(path, "PNG"));
    dialogs->openAnswers.push_back(path);
    Form1->Loadafile1->trigger();
    ASSERT_TRUE(Form1->PhotoLoaded());
    QCoreApplication::processEvents();
  }
};

// With Main_Window, each photo loaded reshapes the window to it within the screen: a
// landscape photo fills the window as a portrait one does.
TEST_F(MainWindowFit, TheWindowTakesTheShapeOfEachPhoto) {
  Start("Main_Window=auto\n");
  const QRect area = Form1->screen()->availableGeometry();
  for (const QSize photo : {QSize(800, 600), QSize(600, 800), QSize(1600, 900)}) {
    SCOPED_TRACE(photo.width());
    Load(photo);
    const QRect window = Form1->geometry();
    EXPECT_NEAR(double(window.width()) / window.height(), double(photo.width()) / photo.height(), 0.01);
    EXPECT_TRUE(area.contains(Form1->frameGeometry()));
    // The photo fills the window: no more than a pixel of blank on either side.
    const TRect shown = Form1->Image1->DisplayedRect();
    EXPECT_LE(window.width() - shown.Width(), 1);
    EXPECT_LE(window.height() - shown.Height(), 1);
  }
}

TEST_F(MainWindowFit, WithoutMainWindowTheWindowKeepsItsDesignedSize) {
  Start("");
  Load(QSize(4032, 3024));
  EXPECT_EQ(Form1->size(), QSize(540, 341));
}
