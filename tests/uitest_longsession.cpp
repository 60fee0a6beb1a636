// A long session through the real windows: 1,000 commands of every kind
// (mark, step, nudge, capture, tile, each adjustment, undo, resize to view,
// window resize, save) in a fixed pseudo-random order, with invariants
// checked after each one. The same sequence is run twice on fresh windows
// and must end with the same pictures and the same saved files. Run with
// leak checking in the sanitizer build.
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <fstream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FormsFixture.h"
#include "imaging/FrameGeometry.h"
#include "imaging/bitmapstuff.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"

using namespace kadrio;
using namespace kadrio::test;

// Leak checking (sanitizer build) reads its suppressions, for leaks inside
// system libraries only, from the file kept beside the tests.
extern "C" const char* __lsan_default_options() { return "suppressions=" KADRIO_TEST_DATA "/../lsan.supp"; }

namespace {

constexpr int kCommands = 1000;
constexpr int kImageSize = 60;  // captures are resampled to 60 pixels on their longer side
constexpr int kMaxTilePixels = 60000;

enum Kind {
  kMark, kStepUp, kStepDown, kNudge, kCapture, kTile, kLighten, kDarken, kContrastUp, kContrastDown,
  kSharpen, kUndo, kResizeToView, kResizeWindow, kSave, kKinds
};
// How often each kind is drawn, out of the sum. Captures (which pause 100 ms
// for the window to settle) are a small share.
constexpr int kWeights[kKinds] = {6, 6, 6, 10, 4, 6, 8, 8, 8, 8, 6, 14, 4, 3, 3};

struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
};

QByteArray PictureBytes(const QImage& image) {
  QByteArray bytes;
  for (int y = 0; y < image.height(); ++y)
    bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
  return bytes;
}

}  // namespace

class LongSession : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    WriteSettings(
        "[Data]\nSave_Country=Small\nImage_Size=" + QByteArray::number(kImageSize) +
        "\n[Small]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=2\nRows=2\n");
    photoPath = dir.filePath(QStringLiteral("session.png"));
    ASSERT_TRUE(PatternPhoto(500, 330).save(photoPath, "PNG"));
  }

  QString photoPath;

  // What one run leaves behind: the hash of every picture seen after a
  // capture, tile or save, of the final picture, and of every saved file.
  struct Outcome {
    QByteArray trace;  // one hash over the whole sequence
    QByteArray finalPicture;
    int captures = 0, saves = 0, adjustments = 0, undos = 0, tiles = 0;
  };

  Outcome RunSession(const QString& saveFolder) {
    Outcome out;
    StartProgram();
    QCryptographicHash trace(QCryptographicHash::Sha256);
    dialogs->openAnswers.push_back(photoPath);
    Form1->Loadafile1->trigger();
    EXPECT_TRUE(Form1->PhotoLoaded());
    EXPECT_EQ(Form1->ImageSize, kImageSize);

    Lcg rng{20261215u};
    int weightSum = 0;
    for (int w : kWeights) weightSum += w;
    // The model the windows are checked against.
    int history = 0;
    bool marked = false, captured = false;
    QSize pictureSize;
    for (int step = 0; step < kCommands; ++step) {
      int pick = rng.Below(weightSum), kind = 0;
      while (pick >= kWeights[kind]) pick -= kWeights[kind++];
      if (!marked && kind != kMark) kind = kMark;
      if (!captured && kind >= kTile && kind != kResizeWindow) kind = kCapture;
      SCOPED_TRACE("step " + std::to_string(step) + ", kind " + std::to_string(kind));
      const QRect frameBefore = Form1->Shape2->geometry();
      switch (kind) {
        case kMark: {
          if (Form1->Shape1->isVisible()) Drag(Form1->Image1, QPoint(10, 10), QPoint(10, 11));  // clears the marks
          EXPECT_FALSE(Form1->Shape2->isVisible());
          const int x = 100 + rng.Below(300), y = 20 + rng.Below(130), span = kMinimumMarkPixels + 20 + rng.Below(60);
          Drag(Form1->Image1, QPoint(x, y), QPoint(x, y + span));
          marked = true;
          EXPECT_TRUE(Form1->Shape2->isVisible());
          EXPECT_EQ(Form1->SizeVal->Value(), 29);
          break;
        }
        case kStepUp:
        case kStepDown: {
          const int32_t before = Form1->SizeVal->Value();
          CtrlKey(Form1, kind == kStepUp ? Qt::Key_Plus : Qt::Key_Minus, Qt::KeypadModifier);
          const int32_t expected = kind == kStepUp ? std::min(before + 1, 34) : std::max(before - 1, 29);
          EXPECT_EQ(Form1->SizeVal->Value(), expected);
          break;
        }
        case kNudge: {
          static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
          static const QPoint moves[] = {{-3, 0}, {3, 0}, {0, -3}, {0, 3}};
          const int k = rng.Below(4);
          CtrlKey(Form1, keys[k]);
          EXPECT_EQ(Form1->Shape2->geometry(), frameBefore.translated(moves[k]));
          break;
        }
        case kCapture: {
          CtrlKey(Form1, Qt::Key_R);
          captured = true;
          history = 0;
          ++out.captures;
          EXPECT_TRUE(Form2->isVisible());
          EXPECT_FALSE(Tiled);
          const QSize frame = frameBefore.size();
          EXPECT_EQ(std::max(Form2->Picture().width(), Form2->Picture().height()), kImageSize)
              << frame.width() << " x " << frame.height();
          trace.addData(PictureBytes(Form2->Picture()));
          break;
        }
        case kTile: {
          const QSize before = Form2->Picture().size();
          if (before.width() * before.height() * 4 > kMaxTilePixels) {
            Form2->Resize1->trigger();  // the sheet would grow too large for a short test: shrink instead
            EXPECT_LE(Form2->Picture().width(), Form2->Image1->width());
            if (Form2->Picture().size() != before) ++history;  // a reduction is undone like an adjustment
            break;
          }
          Form2->iletheimage1->trigger();
          ++history;  // UNDO brings back the single photo
          ++out.tiles;
          EXPECT_TRUE(Tiled);
          EXPECT_EQ(Form2->Picture().size(), QSize(before.width() * 2, before.height() * 2));
          trace.addData(PictureBytes(Form2->Picture()));
          break;
        }
        case kLighten: Form2->LIghtenimage1->trigger(); ++history; ++out.adjustments; break;
        case kDarken: Form2->Darkenimage1->trigger(); ++history; ++out.adjustments; break;
        case kContrastUp: Form2->Contrast1->trigger(); ++history; ++out.adjustments; break;
        case kContrastDown: Form2->Contrast2->trigger(); ++history; ++out.adjustments; break;
        case kSharpen: Form2->Sharpenimage1->trigger(); ++history; ++out.adjustments; break;
        case kUndo: {
          Form2->UNDO1->trigger();
          if (history > 0) {
            --history;
            ++out.undos;
          }
          break;
        }
        case kResizeToView: {
          const QSize before = Form2->Picture().size();
          Form2->Resize1->trigger();
          if (Form2->Picture().size() != before) ++history;
          const QSize view = Form2->Image1->size();
          EXPECT_LE(Form2->Picture().width(), view.width());
          EXPECT_LE(Form2->Picture().height(), view.height());
          break;
        }
        case kResizeWindow: {
          Form2->resize(200 + rng.Below(200), 200 + rng.Below(200));
          EXPECT_TRUE(Form2->StatusText->text().startsWith(QStringLiteral("   Image Size:")));
          break;
        }
        case kSave: {
          const QString path = QDir(saveFolder).filePath(QStringLiteral("save%1.jpg").arg(out.saves % 5));
          dialogs->saveAnswers.push_back(path);
          CtrlKey(Form2, Qt::Key_S);
          ++out.saves;
          EXPECT_TRUE(dialogs->saveAnswers.empty());
          QFile f(path);
          EXPECT_TRUE(f.open(QIODevice::ReadOnly));
          const QByteArray jpeg = f.readAll();
          trace.addData(jpeg);
          const QImage back = PictureRegistry::Instance().LoadFromBytes("jpg", jpeg);
          EXPECT_EQ(back.size(), Form2->Picture().size());
          break;
        }
        default: break;
      }
      // After every command: no error was shown, the undo history matches the
      // commands, the result picture is a working picture, the frame is shown.
      EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join(QStringLiteral("; ")).toStdString();
      EXPECT_TRUE(dialogs->plainMessages.isEmpty()) << dialogs->plainMessages.join(QStringLiteral("; ")).toStdString();
      if (captured) {
        EXPECT_EQ(Form2->BL->Count(), history);
        EXPECT_EQ(Form2->Picture().format(), QImage::Format_BGR888);
        EXPECT_FALSE(Form2->Picture().isNull());
        if (kind >= kLighten && kind <= kSharpen && pictureSize.isValid()) {
          EXPECT_EQ(Form2->Picture().size(), pictureSize);  // adjustments keep the size
        }
        pictureSize = Form2->Picture().size();
      }
      EXPECT_TRUE(Form1->Shape2->isVisible());
      trace.addData(QByteArray::number(step) + ':' + QByteArray::number(Form2->BL->Count()) + ':' +
                    QByteArray::number(Form2->Picture().width()) + 'x' +
                    QByteArray::number(Form2->Picture().height()));
      if (::testing::Test::HasFatalFailure()) break;
    }
    out.finalPicture = QCryptographicHash::hash(PictureBytes(Form2->Picture()), QCryptographicHash::Sha256);
    out.trace = trace.result();
    DestroyForms();
    return out;
  }
};

TEST_F(LongSession, AThousandCommandsTwiceGiveTheSamePictures) {
  QDir(dir.path()).mkdir(QStringLiteral("first"));
  QDir(dir.path()).mkdir(QStringLiteral("second"));
  const Outcome first = RunSession(dir.filePath(QStringLiteral("first")));
  ASSERT_FALSE(HasFailure());
  const Outcome second = RunSession(dir.filePath(QStringLiteral("second")));
  // Every kind of command ran, and a fair share of the ones that change the picture.
  EXPECT_GE(first.captures, 10);
  EXPECT_LE(first.captures, 60);
  EXPECT_GE(first.saves, 10);
  EXPECT_GE(first.tiles, 10);
  EXPECT_GE(first.adjustments, 200);
  EXPECT_GE(first.undos, 50);
  EXPECT_EQ(first.finalPicture.toHex().toStdString(), second.finalPicture.toHex().toStdString());
  EXPECT_EQ(first.trace.toHex().toStdString(), second.trace.toHex().toStdString());
  // The saved files of both runs are the same bytes.
  for (int i = 0; i < 5; ++i) {
    QFile a(dir.filePath(QStringLiteral("first/save%1.jpg").arg(i))), b(dir.filePath(QStringLiteral("second/save%1.jpg").arg(i)));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll()) << i;
  }
}

// ---------------------------------------------------------------- large pictures

namespace {

// This process's peak resident memory in kilobytes (VmHWM); ResetPeak starts
// a new measurement (Linux clear_refs 5), so one phase can be measured alone.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return bool(clear);
}

}  // namespace

// A 24-megapixel photo (6000 x 4000) loads, is shown scaled into the window,
// and a capture copies the frame as painted. The peak memory of the load and
// the capture is recorded as a test property (peak_kb).
TEST_F(LongSession, ATwentyFourMegapixelPhotoLoadsAndCaptures) {
  const QString path = dir.filePath(QStringLiteral("large.jpg"));
  // The file is made in a child process, so this process never holds the pixels it was made from.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QImage photo(6000, 4000, QImage::Format_BGR888);
    for (int y = 0; y < photo.height(); ++y) {
      uint8_t* row = photo.scanLine(y);
      for (int x = 0; x < photo.width(); ++x) {
        row[3 * x] = uint8_t(x / 24);
        row[3 * x + 1] = uint8_t(y / 16);
        row[3 * x + 2] = uint8_t((x + y) / 40);
      }
    }
    QByteArray jpeg;
    EncodeJpeg(photo, 90, jpeg);
    QFile f(path);
    _exit(f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  StartProgram();
  const bool measured = ResetPeak();
  const long before = PeakKb();
  dialogs->openAnswers.push_back(path);
  Form1->Loadafile1->trigger();
  ASSERT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join(QStringLiteral("; ")).toStdString();
  ASSERT_EQ(Form1->Image1->Picture().size(), QSize(6000, 4000));
  // Shown scaled down from the top left to the window's height.
  const TRect shown = Form1->Image1->DisplayedRect();
  EXPECT_EQ(shown.Bottom, Form1->Image1->height());
  EXPECT_NEAR(shown.Right, 6000.0 * shown.Bottom / 4000.0, 1.0);
  Drag(Form1->Image1, QPoint(250, 60), QPoint(250, 240));
  ASSERT_TRUE(Form1->Shape2->isVisible());
  const QRect frame = Form1->Shape2->geometry();
  CtrlKey(Form1, Qt::Key_R);
  ASSERT_TRUE(Form2->isVisible());
  // Resampled to the configured 60 pixels on its longer side.
  EXPECT_EQ(Form2->Picture().height(), kImageSize) << frame.width() << " x " << frame.height();
  const long peak = PeakKb();
  if (measured && before > 0 && peak > 0) {
    RecordProperty("peak_kb", int(peak));
    RecordProperty("peak_before_kb", int(before));
    std::printf("[ memory ] 24 MP load and capture: peak %ld kB (%ld kB before the load)\n", peak, before);
  }
}

// Fifty adjustments on a 1652 x 1062 sheet keep fifty snapshots; fifty
// undos give back the sheet byte for byte. The peak memory is recorded.
TEST_F(LongSession, FiftyAdjustmentsOnASheetUndoToTheSheet) {
  WriteSettings("[Data]\nSave_Country=UK\n[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=4\nRows=2\n");
  StartProgram();
  QImage photo = PatternPhoto(413, 531).convertToFormat(kWorkingFormat);
  Form2->TakeCapture(photo);
  Form2->iletheimage1->trigger();
  ASSERT_EQ(Form2->Picture().size(), QSize(1652, 1062));
  const QImage sheet = Form2->Picture().copy();
  const bool measured = ResetPeak();
  const long before = PeakKb();
  QAction* const adjustments[] = {Form2->LIghtenimage1, Form2->Darkenimage1, Form2->Contrast1, Form2->Contrast2,
                                  Form2->Sharpenimage1};
  for (int i = 0; i < 50; ++i) adjustments[i % 5]->trigger();
  EXPECT_EQ(Form2->BL->Count(), 51);  // the tiling, then the adjustments
  EXPECT_NE(Form2->Picture(), sheet);
  const long peak = PeakKb();
  for (int i = 0; i < 50; ++i) Form2->UNDO1->trigger();
  EXPECT_EQ(Form2->BL->Count(), 1);
  EXPECT_EQ(Form2->Picture(), sheet);
  Form2->UNDO1->trigger();  // and the single photo before the tiling
  EXPECT_EQ(Form2->Picture(), photo);
  EXPECT_TRUE(dialogs->errors.isEmpty());
  if (measured && before > 0 && peak > 0) {
    RecordProperty("peak_kb", int(peak));
    RecordProperty("peak_before_kb", int(before));
    std::printf("[ memory ] 50 adjustments on 1652 x 1062: peak %ld kB (%ld kB before them)\n", peak, before);
  }
}
