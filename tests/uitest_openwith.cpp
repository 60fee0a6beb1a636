// Opening a photo named at start ("kadrio FILE"), the load dialog's added filters and the busy
// cursor while a photo loads.
#include "FormsFixture.h"

#include <QApplication>
#include <QCursor>
#include <QUrl>

#include "platform/errors.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// The override cursor's shape while the test readers below run; -1 when there was none.
int g_cursorDuringLoad = -2;

// Gives -1 for no override cursor, which stays distinct from the -2 that the tests preset to mean
// that no probe reader ran.
int CurrentOverride() {
  const QCursor* c = QApplication::overrideCursor();
  return c ? static_cast<int>(c->shape()) : -1;
}

// The readers sample the cursor from inside the decoding call, the one moment when a busy cursor
// must be up. They ignore the file's bytes, so a one-byte file with the right extension is enough.
void RegisterProbeReaders() {
  PictureRegistry::Instance().Register("probe", "Probe", [](const QByteArray&) {
    g_cursorDuringLoad = CurrentOverride();
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    return img;
  });
  PictureRegistry::Instance().Register("probefail", "Probe", [](const QByteArray&) -> QImage {
    g_cursorDuringLoad = CurrentOverride();
    // Thrown after the cursor is recorded, so a failed load leaves a sample too.
    throw Error("The probe cannot be read");
  });
}

}  // namespace

class OpenWith : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    RegisterProbeReaders();
    g_cursorDuringLoad = -2;
    StartProgram();
  }
  // The QFile closes when the function returns, so the bytes are on disk before a caller opens the
  // path.
  QString MakeFile(const QString& name, const QByteArray& bytes = "x") {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QString MakePng(const QString& name) {
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
};

TEST_F(OpenWith, TheFileNamedAtStartIsLoaded) {
  const QString path = MakePng(QStringLiteral("portrait.png"));
  OpenStartFiles({path});
  ASSERT_TRUE(Form1->PhotoLoaded());
  EXPECT_EQ(Form1->Image1->Picture().size(), QSize(64, 48));
  EXPECT_EQ(Form1->ImageFileName, "portrait.png");
  EXPECT_FALSE(Form1->Image2->isVisible());
  EXPECT_TRUE(dialogs->plainMessages.isEmpty());
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(OpenWith, AFileUrlAndALongPathAreOpenedWhole) {
  // Deeper than the 255 characters a drop keeps: the whole path is used.
  QString folder = dir.path();
  while (folder.size() < 300) folder += QStringLiteral("/a_rather_long_folder_name");
  // Each round adds 26 characters, so the folder ends between 300 and 325 long while each added
  // name stays at 25, short enough for usual file systems.
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/deep.png");
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(path, "PNG"));
  OpenStartFiles({QUrl::fromLocalFile(path).toString()});
  ASSERT_TRUE(Form1->PhotoLoaded());
  EXPECT_EQ(Form1->ImageFileName, "deep.png");
  EXPECT_TRUE(dialogs->plainMessages.isEmpty());
}

// As with a drop: the message in a plain box, and nothing else changes.
TEST_F(OpenWith, AFailureShowsTheMessageAndChangesNothing) {
  OpenStartFiles({MakeFile(QStringLiteral("notes.txt"))});
  ASSERT_EQ(dialogs->plainMessages.size(), 1);
  EXPECT_EQ(dialogs->plainMessages[0], "Unknown picture file extension (.txt)");
  EXPECT_FALSE(Form1->PhotoLoaded());
  // Image2 still showing is the counterpart of a successful load, which hides it.
  EXPECT_TRUE(Form1->Image2->isVisible());
  EXPECT_EQ(Form1->ImageFileName, "");
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

TEST_F(OpenWith, NoArgumentsOpenNothing) {
  OpenStartFiles({});
  // An empty name in the list must be passed over silently, just like an empty list.
  OpenStartFiles({QString()});
  EXPECT_FALSE(Form1->PhotoLoaded());
  EXPECT_TRUE(dialogs->plainMessages.isEmpty());
}

TEST_F(OpenWith, TheDialogAddsEveryRegisteredExtensionAndAllFiles) {
  EXPECT_EQ(OpenPictureFilter({"bmp", "tif"}),
            QString::fromLatin1(kOpenPictureFilter) + "|All pictures Kadrio reads|*.bmp;*.tif|All files|*");
  // The cancelled dialog still leaves its filter in lastOpenFilter, by then in Qt's form with
  // entries parted by ";;".
  Form1->Loadafile1->trigger();  // cancelled by the recorder
  const QStringList entries = dialogs->lastOpenFilter.split(QStringLiteral(";;"));
  // The two added entries come last, at 7 and 8, after seven from kOpenPictureFilter.
  ASSERT_EQ(entries.size(), 9);
  EXPECT_EQ(entries[8], "All files (*)");
  ASSERT_TRUE(entries[7].startsWith("All pictures Kadrio reads ("));
  // The pattern may stand in the middle, first or last in the brackets. The delimiters matter: a
  // bare "*.tif" would also be found inside "*.tiff".
  for (const std::string& e : PictureRegistry::Instance().Extensions())
    EXPECT_TRUE(entries[7].contains(" *." + QString::fromStdString(e) + " ") ||
                entries[7].contains("(*." + QString::fromStdString(e) + " ") ||
                entries[7].endsWith(" *." + QString::fromStdString(e) + ")"))
        << e;
  // The loop above takes its extensions from the registry, so it cannot notice a format that was
  // never registered; this fixed list can.
  for (const char* e : {"tif", "tiff", "gif", "jp2", "psd", "pcx", "eps", "heic", "heif", "hif", "avif", "webp"})
    EXPECT_TRUE(entries[7].contains(QStringLiteral("*.%1").arg(QLatin1String(e)))) << e;
}

// The busy cursor shows while the photo loads on every path, and is gone afterwards, also after
// a failure.
TEST_F(OpenWith, TheBusyCursorShowsWhileLoading) {
  const QString good = MakeFile(QStringLiteral("a.probe"));
  const QString bad = MakeFile(QStringLiteral("b.probefail"));
  const std::function<void(const QString&)> paths[] = {
      [](const QString& p) { OpenStartFiles({p}); },
      [](const QString& p) { Form1->WMDropFiles({p}); },
      [this](const QString& p) {
        // The answer must be queued before the trigger, which runs the dialog.
        dialogs->openAnswers.push_back(p);
        Form1->Loadafile1->trigger();
      },
  };
  for (const auto& load : paths) {
    for (const QString& file : {good, bad}) {
      SCOPED_TRACE(file.toStdString());
      // Reset for each load, or the previous load's wait cursor would pass for this one's.
      g_cursorDuringLoad = -2;
      load(file);
      EXPECT_EQ(g_cursorDuringLoad, static_cast<int>(Qt::WaitCursor));
      EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
  }
  // Three paths each fail once, on b.probefail, and the good file adds no message. Adding both
  // lists counts a failure whichever box its path uses.
  EXPECT_EQ(dialogs->plainMessages.size() + dialogs->errors.size(), 3);
}
