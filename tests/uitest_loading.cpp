// Loading a photo from the menu's dialog and by dropping files on the main window.
#include "FormsFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <QMimeData>
#include <QUrl>

using namespace kadrio;
using namespace kadrio::test;

// Runs the photo-loading paths of the started main window against small files written to the
// test's own folder. The dialog path queues an answer in the fixture's dialogs object and triggers
// the menu action. The drop path builds drag-enter and drop events and sends them straight to
// Form1. Both end in the same visible state: the picture, its file name, the intro picture Image2
// and the messages recorded by dialogs. The two paths differ on failure: the dialog path reports
// through errors and hides Image2, while a drop reports through plainMessages and leaves Image2
// showing.
class Loading : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StartProgram();
  }
  // A real PNG file in the test's folder.
  QString MakePng(const QString& name, QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir.filePath(name);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
    // QString cannot do.
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // The file object is destroyed on return, which flushes and closes it, so the caller can load
  // the path at once.
  QString MakeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static void DropFiles(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    // The events only point to this object. sendEvent handles each event before it returns, so a
    // local outlives both.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &enter);
    // A refused enter ends this helper before the drop is sent, but the calling test carries on
    // and fails on its own checks.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form1, &drop);
  }
  // The answer must be queued before the trigger, because the action asks for a file while
  // trigger() is still running. An empty path acts as a cancelled dialog.
  void Choose(const QString& path) {
    dialogs->openAnswers.push_back(path);
    Form1->Loadafile1->trigger();
  }
  // The coordinates are those of the loaded picture, not of the scaled display.
  static QRgb ShownPixel(int x, int y) { return Form1->Image1->Picture().pixel(x, y); }
};

TEST_F(Loading, TheDialogOffersTheSevenEntryFilter) {
  EXPECT_STREQ(kOpenPictureFilter,
               "All(*.png;*.jpg;*.jpeg;*.bmp;*.emf;*.wmf)|*.png;*.jpg;*.jpeg;*.bmp;*.emf;*.wmf|"
               "Portable Network Graphics (*.png)|*.png|JPEG Image Files (*.jpg)|*.jpg|"
               "JPEG Image Files (*.jpeg)|*.jpeg|Windows Bitmap (*.bmp)|*.bmp|"
               "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  Choose(QString());
  // The seven entries first; then every extension and all files.
  EXPECT_TRUE(dialogs->lastOpenFilter.startsWith(
      "All (*.png *.jpg *.jpeg *.bmp *.emf *.wmf);;Portable Network Graphics (*.png);;"
      "JPEG Image Files (*.jpg);;JPEG Image Files (*.jpeg);;Windows Bitmap (*.bmp);;"
      "Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;All pictures Kadrio reads ("))
      << dialogs->lastOpenFilter.toStdString();
  EXPECT_TRUE(dialogs->lastOpenFilter.endsWith(");;All files (*)"));
}

// The dialog opens on "All pictures Kadrio reads", so HEIC, AVIF and WebP photos show at once.
TEST_F(Loading, TheDialogOpensOnAllPicturesKadrioReads) {
  Choose(QString());
  const QStringList entries = dialogs->lastOpenFilter.split(QStringLiteral(";;"));
  // The seven fixed entries have indexes 0 to 6, the all-pictures entry is 7 and all files is 8.
  ASSERT_EQ(entries.size(), 9);
  EXPECT_EQ(dialogs->lastOpenSelected, entries[7]);
  for (const char* e : {"*.heic", "*.avif", "*.webp", "*.jpg", "*.png"})
    EXPECT_TRUE(dialogs->lastOpenSelected.contains(QLatin1String(e))) << e;
}

// The real dialog, closed by the test as soon as it shows: its selected entry is that one.
TEST_F(Loading, TheRealDialogShowsAllPicturesKadrioReadsSelected) {
  // Without this the fixture's queued answers would be used and no QFileDialog would open.
  dialogs::ResetHooks();
  QString selected, shownFilters;
  bool seen = false;
  // A std::function, so that the lambda can name itself and try again every 20 ms until the dialog
  // is the active modal window. Its captures are references to locals, which stay alive because
  // the trigger below returns only after the dialog closes.
  const std::function<void()> look = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(20, look);
      return;
    }
    seen = true;
    selected = dialog->selectedNameFilter();
    shownFilters = dialog->nameFilters().join(QStringLiteral(";;"));
    dialog->reject();
  };
  // Scheduled before the trigger, which blocks in the dialog's own event loop; the timer fires
  // inside that loop.
  QTimer::singleShot(20, look);
  Form1->Loadafile1->trigger();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(selected.startsWith(QStringLiteral("All pictures Kadrio reads (*."))) << selected.toStdString();
  EXPECT_TRUE(selected.contains(QStringLiteral("*.heic"))) << selected.toStdString();
  // The old entries are still offered.
  EXPECT_TRUE(shownFilters.startsWith(QStringLiteral("All (*.png *.jpg *.jpeg *.bmp *.emf *.wmf);;")));
  EXPECT_FALSE(Form1->PhotoLoaded());
}

TEST_F(Loading, CancellingChangesNothing) {
  Choose(QString());
  EXPECT_TRUE(Form1->Image2->isVisible());
  EXPECT_FALSE(Form1->PhotoLoaded());
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(Loading, AChosenFileIsShownAndNamed) {
  Choose(MakePng("PHOTO.PNG", QSize(100, 80), Qt::red));
  ASSERT_TRUE(Form1->PhotoLoaded());
  EXPECT_FALSE(Form1->Image2->isVisible());
  EXPECT_EQ(Form1->ImageFileName, "PHOTO.PNG");
  EXPECT_EQ(Form1->Image1->Picture().size(), QSize(100, 80));
  // Smaller than the window: shown at its own size from the top left.
  EXPECT_EQ(Form1->Image1->DisplayedRect(), Rect(0, 0, 100, 80));
  const QImage shown = Form1->grab().toImage();
  // x 50 lies inside the 100-pixel-wide picture, x 150 to the right of it, where the window stays
  // white.
  EXPECT_EQ(shown.pixel(50, 40), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(150, 40), qRgb(255, 255, 255));
}

TEST_F(Loading, ALargePhotoIsScaledDownFromTheTopLeft) {
  Choose(MakePng("big.png", QSize(1080, 682), Qt::blue));
  // Both sides are halved: 1080 to 540 and 682 to 341.
  EXPECT_EQ(Form1->Image1->DisplayedRect(), Rect(0, 0, 540, 341));
}

TEST_F(Loading, AGifTypedInTheDialogLoadsAlthoughTheFilterDoesNotListIt) {
  Choose(DataPath("transparent.gif"));
  EXPECT_TRUE(Form1->PhotoLoaded());
  EXPECT_EQ(Form1->ImageFileName, "transparent.gif");
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(Loading, AFailedLoadFromTheDialogKeepsThePhotoButNotTheIntro) {
  Choose(MakePng("first.png", QSize(30, 20), Qt::green));
  // Brings the intro back over the loaded photo, so the check after the failed load can see it
  // being hidden.
  Form1->About1->trigger();
  ASSERT_TRUE(Form1->Image2->isVisible());
  // The bytes start with a genuine PNG signature, so the failure comes from the damaged content
  // and not from the extension.
  Choose(MakeFile("broken.png", "\x89PNG\r\n\x1a\n garbage"));
  ASSERT_EQ(dialogs->errors.size(), 1);
  EXPECT_TRUE(dialogs->errors[0].startsWith("Kadrio|"));
  EXPECT_TRUE(dialogs->errors[0].contains("broken.png")) << dialogs->errors[0].toStdString();
  EXPECT_FALSE(Form1->Image2->isVisible());  // hidden before the load was tried
  EXPECT_EQ(Form1->ImageFileName, "first.png");
  EXPECT_EQ(ShownPixel(5, 5), qRgb(0, 255, 0));
}

TEST_F(Loading, DroppingTwoFilesLoadsTheFirstAfterANotice) {
  const QString a = MakePng("a.png", QSize(20, 20), Qt::red);
  const QString b = MakePng("b.png", QSize(20, 20), Qt::blue);
  DropFiles({a, b});
  EXPECT_EQ(dialogs->plainMessages, QStringList{"You may drop only one file!"});
  EXPECT_EQ(Form1->ImageFileName, "a.png");
  EXPECT_EQ(ShownPixel(1, 1), qRgb(255, 0, 0));
  EXPECT_FALSE(Form1->Image2->isVisible());
}

TEST_F(Loading, DroppingWhatCannotBeLoadedShowsTheBareMessageAndChangesNothing) {
  DropFiles({MakePng("keep.png", QSize(20, 20), Qt::red)});
  // The intro is shown again so that the last check proves a failed drop leaves it alone.
  Form1->About1->trigger();
  struct Case {
    QString path;
    QString message;
  };
  QDir(dir.path()).mkdir("folder.d");
  // The folder's path ends in a slash, so its file name is empty and the message shows a bare dot
  // instead of ".d".
  const Case cases[] = {
      {MakeFile("notes.txt", "hello"), "Unknown picture file extension (.txt)"},
      {dir.filePath("folder.d/"), "Unknown picture file extension (.)"},
      {MakeFile("noextension", "x"), "Unknown picture file extension (.)"},
  };
  for (const Case& c : cases) {
    dialogs->plainMessages.clear();
    DropFiles({c.path});
    EXPECT_EQ(dialogs->plainMessages, QStringList{c.message}) << c.path.toStdString();
  }
  // A picture that fails to decode: the decoder's message, in a plain box.
  dialogs->plainMessages.clear();
  DropFiles({MakeFile("bad.jpg", "not a jpeg at all")});
  ASSERT_EQ(dialogs->plainMessages.size(), 1);
  EXPECT_TRUE(dialogs->errors.isEmpty());
  EXPECT_EQ(Form1->ImageFileName, "keep.png");
  EXPECT_EQ(ShownPixel(1, 1), qRgb(255, 0, 0));
  EXPECT_TRUE(Form1->Image2->isVisible());
}

TEST_F(Loading, ADroppedPathIsCutTo255Characters) {
  // The cut path names a file that exists; the full one does not.
  QString folder = dir.path();
  // Each round adds 11 characters, so a shorter starting path ends at 200 to 210.
  while (folder.size() < 200) {
    folder += "/abcdefghij";
    QDir().mkpath(folder);
  }
  QString name = folder + "/";
  // Leaves room for ".png". With a folder of 205 characters, name has 206, room is 45, and 206 +
  // 45 + 4 gives 255.
  const int room = 255 - name.size() - 4;
  name += QString(room, 'p') + ".png";
  ASSERT_EQ(name.size(), 255);
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(name, "PNG"));
  // 258 characters: the cut removes just "xyz". Uncut, the extension would be .pngxyz and no such
  // file exists.
  DropFiles({name + "xyz"});
  EXPECT_TRUE(dialogs->plainMessages.isEmpty()) << dialogs->plainMessages.join("|").toStdString();
  EXPECT_TRUE(Form1->PhotoLoaded());
  EXPECT_EQ(Form1->ImageFileName, QString(room, 'p') + ".png");
}

TEST_F(Loading, ASecondPhotoDropsTheFirstPhotosMarking) {
  DropFiles({MakePng("one.png", QSize(500, 330), Qt::red)});
  EXPECT_EQ(Form1->windowTitle(), "Kadrio - one.png");
  // Makes a marking first; otherwise the checks after the second drop would also hold if nothing
  // were reset.
  Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 200));
  ASSERT_TRUE(Form1->Shape2->isVisible());
  DropFiles({MakePng("two.png", QSize(500, 330), Qt::blue)});
  EXPECT_EQ(Form1->ImageFileName, "two.png");
  EXPECT_FALSE(Form1->Shape2->isVisible());
  EXPECT_FALSE(Form1->Shape1->isVisible());
  EXPECT_EQ(Form1->PixelsPerMm, 0);
  EXPECT_EQ(Form1->windowTitle(), "Kadrio - two.png");
}

// A file manager offers copy and move and proposes a move (Shift held): the drop still ends as
// a copy, so the source keeps its file.
TEST_F(Loading, ADropFinishesAsACopyWhateverTheSourceProposes) {
  const QString path = MakePng("moved.png", QSize(30, 20), Qt::blue);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(QPoint(100, 100), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  // Guards the premise: if Qt proposed a copy here, the test would pass without the window
  // overriding anything.
  ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
  QCoreApplication::sendEvent(Form1, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  // A new event carries the move proposal again, so the window has to choose the copy at the drop
  // as well as at the enter.
  QDropEvent drop(QPointF(100, 100), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
  QCoreApplication::sendEvent(Form1, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(Form1->ImageFileName, "moved.png");
  EXPECT_EQ(ShownPixel(0, 0), QColor(Qt::blue).rgb());
}

// A source that offers only a move is refused, so no file is taken away.
TEST_F(Loading, ADropThatCanOnlyMoveIsRefused) {
  const QString path = MakePng("only-move.png", QSize(30, 20), Qt::green);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  // Built by hand because DropFiles offers a copy and requires the enter to be accepted.
  QDragEnterEvent enter(QPoint(100, 100), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Form1, &enter);
  EXPECT_FALSE(enter.isAccepted());
  // Sent despite the refused enter, to check that the drop handler refuses a move by itself.
  QDropEvent drop(QPointF(100, 100), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Form1, &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_FALSE(Form1->PhotoLoaded());
  EXPECT_TRUE(QFileInfo::exists(path));
}
