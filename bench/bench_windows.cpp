// The program's own speed with its real windows (offscreen platform, every dialog answered by a
// hook so nothing waits for a person):
//   - start-up: the three windows created until the main window is shown and painted;
//   - a 24-megapixel JPEG dropped on the main window until the photo's first paint, with the
//     head suggestion off and on (the finder runs after the paint);
//   - a 12-megapixel portrait dropped as JPEG and as HEIC until the suggested marking is laid;
//   - Ctrl+R until the result window holds the capture resampled to Image_Size 413, the
//     capture's fixed 100 ms pause included;
//   - the same from the photo's own pixels (Capture_Source=1): the UK frame over the 24 MP
//     photo shown in the default window, about 1245 x 1610 photo pixels, resampled to 413 x 531
//     (Capture_Dpi=300), the pause included.
// Before the benchmarks, one cold start of this process (from main() to the main window shown)
// is printed, as a user starting the program sees it apart from loading the executable.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "HeifWebpSamples.h"
#include "forms/HeadSuggestion.h"
#include "forms/Startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"
#include "settings/SettingsPath.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Dialogs.h"

namespace {

using namespace kadrio;
using Clock = std::chrono::steady_clock;

QTemporaryDir* gDir = nullptr;

QString SettingsFile() { return gDir->filePath(QStringLiteral("kadrio.ini")); }
QString PhotoFile() { return gDir->filePath(QStringLiteral("photo24mp.jpg")); }

// Nothing may wait for a person: every box is printed, every file dialog cancelled.
void AnswerDialogs() {
  auto& h = dialogs::hooks();
  h.errorBox = [](const QString& caption, const QString& text) {
    std::fprintf(stderr, "error box: %s: %s\n", qPrintable(caption), qPrintable(text));
  };
  h.plainMessage = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
  h.openPicture = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
  h.savePicture = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
  h.printerSetup = [](QPrinter&, QWidget*) { return false; };
}

void WriteSettings(const QByteArray& content) {
  QFile f(SettingsFile());
  if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) std::abort();
}

// A 6000 x 4000 photo-like JPEG written once.
void MakePhotoFile() {
  QImage img(6000, 4000, QImage::Format_BGR888);
  uint32_t seed = 99;
  for (int y = 0; y < img.height(); ++y) {
    uint8_t* row = img.scanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      const int base = static_cast<int>(128 + 90 * std::sin(x / 700.0) * std::cos(y / 500.0));
      auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[3 * x] = clamp(base + grain);
      row[3 * x + 1] = clamp(y / 16 + grain);
      row[3 * x + 2] = clamp(x / 24 + grain);
    }
  }
  QByteArray jpeg;
  EncodeJpeg(img, 90, jpeg);
  QFile f(PhotoFile());
  if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) std::abort();
}

// Notes when a widget has finished painting: the paint event is handled inside the filter, so
// the time taken is the paint's end, not its start.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* w, std::function<bool()> counts) : widget_(w), counts_(std::move(counts)) {
    widget_->installEventFilter(this);
  }
  ~PaintWatch() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  bool painted = false;
  Clock::time_point when;

 protected:
  bool eventFilter(QObject* obj, QEvent* event) override {
    if (obj == widget_ && event->type() == QEvent::Paint && !painted && counts_()) {
      widget_->removeEventFilter(this);
      QCoreApplication::sendEvent(widget_, event);
      painted = true;
      when = Clock::now();
      return true;
    }
    return false;
  }

 private:
  QPointer<QWidget> widget_;  // the windows may be destroyed before the watch
  std::function<bool()> counts_;
};

// Runs the event loop until `done` or a minute has passed (which fails the benchmark).
bool Wait(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A file dropped on the main window as the desktop delivers it: the drag enters, then drops.
void DropFile(const QString& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Form1, &enter);
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Form1, &drop);
}

void StartWindows() {
  CreateForms();
  if (!QTest::qWaitForWindowExposed(Form1)) std::abort();
  QCoreApplication::processEvents();
}

void BM_StartupToMainWindowShown(benchmark::State& state) {
  WriteSettings("[Data]\nSave_Country=UK\n[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\nCols=4\nRows=2\n");
  for (auto _ : state) {
    const auto start = Clock::now();
    CreateForms();
    bool painted = false;
    {
      PaintWatch watch(Form1, [] { return true; });
      painted = Wait([&] { return Form1->isVisible() && watch.painted; });
      if (painted) state.SetIterationTime(std::chrono::duration<double>(watch.when - start).count());
    }
    DestroyForms();
    if (!painted) {
      state.SkipWithError("the main window was never painted");
      break;
    }
    QCoreApplication::processEvents();
  }
}

// With `suggest`, the head suggestion is on with the real finder: it must start only after the
// first paint, so this time stays that of the plain drop. Each iteration then waits for the
// finder's answer, so no search runs into the next drop.
void DropToFirstPaint(benchmark::State& state, bool suggest) {
  WriteSettings(suggest ? "[Data]\nSave_Country=UK\nSuggest_Head=1\n" : "[Data]\nSave_Country=UK\n");
  HeadFinderHook() = vision::FindHead;
  StartWindows();
  int answers = 0;
  QObject::connect(Form1->Suggester, &HeadSuggester::Answered, [&answers](bool) { ++answers; });
  for (auto _ : state) {
    Form1->Image1->ClearPicture();
    QCoreApplication::processEvents();
    PaintWatch watch(Form1->Image1, [] { return Form1->Image1->HasGraphic(); });
    const int answersBefore = answers;
    const auto start = Clock::now();
    DropFile(PhotoFile());
    if (!Wait([&] { return watch.painted; }) || Form1->Image1->Picture().width() != 6000) {
      state.SkipWithError("the dropped photo was never painted");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(watch.when - start).count());
    if (suggest && !Wait([&] { return answers > answersBefore; })) {
      state.SkipWithError("the head finder never answered");
      break;
    }
  }
  DestroyForms();
  ResetHeadFinder();
}
void BM_DropJpeg24MPToFirstPaint(benchmark::State& state) { DropToFirstPaint(state, false); }
void BM_DropJpeg24MPToFirstPaint_SuggestHead(benchmark::State& state) { DropToFirstPaint(state, true); }

// A 12-megapixel portrait (3024 x 4032) with a face, as a phone's JPEG and as its HEIC
// (libheif with x265 at quality 85, as heif-enc writes it).
QString PortraitFile(const char* extension) { return gDir->filePath(QStringLiteral("portrait12mp.") + extension); }

void MakePortraitFiles() {
  QImage face(QStringLiteral(KADRIO_BENCH_FACES "/monalisa.jpg"));
  if (face.isNull()) std::abort();
  QImage big = face.scaled(3024, 4032, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_BGR888);
  // A little grain (-2..1), as a phone's denoised photo keeps.
  uint32_t seed = 5;
  for (int y = 0; y < big.height(); ++y) {
    uint8_t* row = big.scanLine(y);
    for (int x = 0; x < big.width() * 3; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int v = row[x] + int(seed >> 30) - 2;
      row[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  QByteArray jpeg;
  EncodeJpeg(big, 90, jpeg);
  test::HeifOptions heic;
  heic.quality = 85;
  for (const auto& [extension, bytes] : {std::pair{"jpg", jpeg}, std::pair{"heic", test::EncodeHeif(big, heic)}}) {
    QFile f(PortraitFile(extension));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
    std::printf("12 MP portrait as %s: %.1f MB\n", extension, bytes.size() / 1048576.0);
  }
}

// From the drop until the suggested marking is laid (Suggest_Head=1, the real finder): what a
// user waits for after opening a phone photo.
void DropToMarking(benchmark::State& state, const char* extension) {
  WriteSettings("[Data]\nSave_Country=UK\nSuggest_Head=1\n");
  HeadFinderHook() = vision::FindHead;
  StartWindows();
  int answers = 0;
  bool laid = false;
  QObject::connect(Form1->Suggester, &HeadSuggester::Answered, [&](bool l) { ++answers, laid = l; });
  for (auto _ : state) {
    Form1->Image1->ClearPicture();
    QCoreApplication::processEvents();
    const int answersBefore = answers;
    const auto start = Clock::now();
    DropFile(PortraitFile(extension));
    if (!Wait([&] { return answers > answersBefore; }) || !laid) {
      state.SkipWithError("no marking was laid on the portrait");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  DestroyForms();
  ResetHeadFinder();
}
void BM_DropToMarking_Jpeg12MP(benchmark::State& state) { DropToMarking(state, "jpg"); }
void BM_DropToMarking_Heic12MP(benchmark::State& state) { DropToMarking(state, "heic"); }

void BM_CtrlRToResultWindow_ImageSize413(benchmark::State& state) {
  WriteSettings("[Data]\nSave_Country=UK\nImage_Size=413\n[UK]\nFramWidth=35\nFramHeight=45\nMin=29\nMax=34\n");
  StartWindows();
  Form1->resize(540, 341);
  DropFile(PhotoFile());
  // The marking of the main window's example: a 362 x 466 frame, captured as 321 x 413.
  QTest::mousePress(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
  QTest::mouseRelease(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(200, 400));
  QCoreApplication::processEvents();
  if (Form1->Shape2->geometry() != QRect(20, 17, 362, 466)) {
    state.SkipWithError("the marking did not lay the expected frame");
    DestroyForms();
    return;
  }
  for (auto _ : state) {
    Form2->Image1->ClearPicture();
    const auto start = Clock::now();
    QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
    const auto stop = Clock::now();
    if (Form2->Picture().size() != QSize(321, 413) || !Form2->isVisible()) {
      state.SkipWithError("the result window did not receive the 321 x 413 capture");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    QCoreApplication::processEvents();
  }
  DestroyForms();
}

void BM_CtrlRFullResolution_Dpi300(benchmark::State& state) {
  WriteSettings("[Data]\nSave_Country=UK\nCapture_Source=1\nCapture_Dpi=300\n[UK]\nFramWidth=35\nFramHeight=45\n"
                "Min=29\nMax=34\n");
  StartWindows();
  Form1->resize(540, 341);
  DropFile(PhotoFile());
  // The photo is shown 511 x 341; a span of 88 pixels lays a frame of 106 x 137 on screen.
  QTest::mousePress(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(250, 100));
  QTest::mouseRelease(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(250, 188));
  QCoreApplication::processEvents();
  if (Form1->Shape2->size() != QSize(106, 137) || Form1->CaptureSource != 1) {
    state.SkipWithError("the marking did not lay the expected frame");
    DestroyForms();
    return;
  }
  for (auto _ : state) {
    Form2->Image1->ClearPicture();
    const auto start = Clock::now();
    QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
    const auto stop = Clock::now();
    if (Form2->Picture().size() != QSize(413, 531) || !Form2->isVisible()) {
      state.SkipWithError("the result window did not receive the 413 x 531 capture");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    QCoreApplication::processEvents();
  }
  DestroyForms();
}

BENCHMARK(BM_StartupToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DropJpeg24MPToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DropJpeg24MPToFirstPaint_SuggestHead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DropToMarking_Jpeg12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DropToMarking_Heic12MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CtrlRToResultWindow_ImageSize413)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CtrlRFullResolution_Dpi300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The offscreen platform's notes (no raise(), no runtime folder) would bury the figures.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
  const auto processStart = Clock::now();
  qInstallMessageHandler(QuietQtMessages);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir dir;
  gDir = &dir;
  SetSettingsPathOverride(SettingsFile());
  WriteSettings("[Data]\nSave_Country=UK\n");

  // One cold start as the program makes it: readers, application object, windows, first paint.
  RegisterStandardReaders();
  TApplication app(argc, argv);
  TApplication::setApplicationName(QStringLiteral("Kadrio"));
  app.setQuitOnLastWindowClosed(false);
  AnswerDialogs();
  CreateForms();
  {
    PaintWatch watch(Form1, [] { return true; });
    if (!Wait([&] { return watch.painted; })) return 1;
    std::printf("cold start-up (main() to the main window painted): %.1f ms\n",
                std::chrono::duration<double, std::milli>(watch.when - processStart).count());
  }
  DestroyForms();
  QCoreApplication::processEvents();

  MakePhotoFile();
  MakePortraitFiles();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetSettingsPathOverride(QString());
  return 0;
}
