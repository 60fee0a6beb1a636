// The head suggestion in the main window: with Suggest_Head=1 the finder runs on a worker
// thread after every load and its crown and chin are laid as the drag between them would lay
// them, unless the user has started a marking or loaded another photo meanwhile.
#include "FormsFixture.h"

#include <QSignalSpy>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "DropFile.h"
#include "MarkingShown.h"
#include "forms/HeadSuggestion.h"
#include "imaging/DisplayPoint.h"
#include "photo/Framing.h"
#include "photo/HeadMarking.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

// A finder the test controls. It answers with `answer` applied to the picture it is given;
// while `hold` is set it waits until the test releases it or the search is cancelled. It records
// every call: the picture's size and pixels, and whether the search was cancelled when it returned.
class FakeFinder {
 public:
  std::function<std::optional<vision::HeadSuggestion>(const QImage&)> answer;

  void Hold() {
    std::lock_guard lock(m_);
    hold_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(m_);
      hold_ = false;
    }
    cv_.notify_all();
  }
  int Calls() {
    std::lock_guard lock(m_);
    return int(sizes_.size());
  }
  int Returned() {
    std::lock_guard lock(m_);
    return int(cancelled_.size());
  }
  QSize SizeSeen(int call) {
    std::lock_guard lock(m_);
    return sizes_.at(call);
  }
  const uchar* PixelsSeen(int call) {
    std::lock_guard lock(m_);
    return pixels_.at(call);
  }
  bool CancelledSeen(int call) {
    std::lock_guard lock(m_);
    return cancelled_.at(call);
  }

  std::optional<vision::HeadSuggestion> operator()(const QImage& picture, const std::atomic<bool>* cancel) {
    std::unique_lock lock(m_);
    sizes_.push_back(picture.size());
    pixels_.push_back(picture.constBits());
    // Waits in short slices so a cancel is seen without anyone notifying.
    while (hold_ && !(cancel && cancel->load())) cv_.wait_for(lock, std::chrono::milliseconds(2));
    cancelled_.push_back(cancel && cancel->load());
    lock.unlock();
    return answer ? answer(picture) : std::nullopt;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool hold_ = false;
  std::vector<QSize> sizes_;
  std::vector<const uchar*> pixels_;
  std::vector<bool> cancelled_;
};

// The bar and the drag it stands for, without the frame (which the suggestion places itself).
std::string BarShown() {
  const TForm1& f = *Form1;
  std::ostringstream s;
  const QRect r = f.Shape1->geometry();
  s << "bar " << f.Shape1->isVisible() << ' ' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height()
    << "; down " << f.DownX << ',' << f.DownY << " up " << f.UpY;
  return s.str();
}

// The frame shown lies inside the photo shown (540 x 341 here) and is visible.
bool FrameInsideShown() {
  const QRect frame = Form1->Shape2->geometry();
  const TRect shown = Form1->Image1->DisplayedRect();
  return Form1->Shape2->isVisible() && frame.left() >= shown.Left && frame.top() >= shown.Top &&
         frame.left() + frame.width() <= shown.Right && frame.top() + frame.height() <= shown.Bottom;
}

}  // namespace

class HeadSuggestion : public FormsTest {
 protected:
  std::shared_ptr<FakeFinder> finder = std::make_shared<FakeFinder>();
  std::unique_ptr<QSignalSpy> answers;

  void SetUp() override {
    FormsTest::SetUp();
    finder->answer = HeadAtFractions;
    HeadFinderHook() = [f = finder](const QImage& p, const std::atomic<bool>* cancel) { return (*f)(p, cancel); };
  }
  void TearDown() override {
    finder->Release();
    answers.reset();
    FormsTest::TearDown();
    ResetHeadFinder();
  }

  // Starts the program with the given [Data] lines, watching the suggester's answers.
  void Start(const QByteArray& data = "Suggest_Head=1\n") {
    WriteSettings("[Data]\n" + data);
    StartProgram();
    Watch();
  }
  void Watch() { answers = std::make_unique<QSignalSpy>(Form1->Suggester, &HeadSuggester::Answered); }
  // Waits for the n-th answer (counted from 1) and tells whether it laid the marking.
  bool Answer(int n) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers->count() >= n; })) << "no answer " << n;
    return answers->count() >= n && answers->at(n - 1).at(0).toBool();
  }

  QString MakePng(const QString& name, QSize size) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(PatternPhoto(size.width(), size.height()).save(path, "PNG"));
    return path;
  }
  static void Drop(const QString& path) { DropFile(Form1, path); }
  void Choose(const QString& path) {
    dialogs->openAnswers.push_back(path);
    Form1->Loadafile1->trigger();
  }
  // What a hand-made drag lays: a click first takes away the marking shown, as a user's would.
  static std::string DraggedMarking(QPoint from, QPoint to) {
    if (Form1->Shape1->isVisible()) QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, from);
    Drag(Form1->Image1, from, to);
    return MarkingShown();
  }
};

TEST_F(HeadSuggestion, EveryWayOfLoadingLaysTheMarkingTheDragFromCrownToChinLays) {
  struct Case {
    const char* way;
    std::function<void(const QString&)> load;
  };
  const Case cases[] = {
      {"menu", [this](const QString& p) { Choose(p); }},
      {"drop", [](const QString& p) { Drop(p); }},
      // Named on the command line: loaded before the window is first painted.
      {"start argument", [](const QString& p) { OpenStartFiles({p}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    if (Form1) DestroyForms();
    WriteSettings("[Data]\nSuggest_Head=1\n");
    CreateForms();
    Watch();
    const int callsBefore = finder->Calls();
    c.load(MakePng(QString::fromLatin1(c.way) + ".png", QSize(1080, 682)));
    ASSERT_TRUE(Answer(1));
    ASSERT_EQ(finder->Calls(), callsBefore + 1);
    // The finder saw the photo shown, its very pixels rather than a copy.
    EXPECT_EQ(finder->SizeSeen(callsBefore), QSize(1080, 682));
    EXPECT_EQ(finder->PixelsSeen(callsBefore), Form1->Image1->Picture().constBits());
    EXPECT_EQ(Form1->Image1->DisplayedRect(), Rect(0, 0, 540, 341));
    // The bar is the drag's; the frame is placed for the face: the middle of 29..34 mm, inside.
    const std::string suggested = BarShown();
    EXPECT_EQ(Form1->SizeVal->Value(), 32);
    EXPECT_TRUE(FrameInsideShown());
    DraggedMarking(QPoint(250, 100), QPoint(250, 200));
    EXPECT_EQ(suggested, BarShown());
    EXPECT_TRUE(Form1->Shape2->isVisible());
    EXPECT_TRUE(Form1->windowTitle().contains(QString::fromLatin1(c.way) + ".png")) << Form1->windowTitle().toStdString();
    EXPECT_TRUE(dialogs->errors.isEmpty() && dialogs->plainMessages.isEmpty());
  }
}

// Head-size steps, nudges and a resize of the window work on a suggested marking exactly as
// on the same marking dragged by hand.
TEST_F(HeadSuggestion, StepsNudgesAndResizesTreatTheSuggestedMarkingAsADraggedOne) {
  Start();
  const QString path = MakePng("face.png", QSize(1080, 682));
  auto edit = [] {
    CtrlKey(Form1, Qt::Key_Plus);
    CtrlKey(Form1, Qt::Key_Left);
    CtrlKey(Form1, Qt::Key_Down);
    Form1->resize(700, 500);
    // The caption names the frame as it was first laid (a step leaves it), which for the
    // suggestion is the placed frame: it is left out here.
    std::string shown = MarkingShown();
    const size_t from = shown.find("caption "), to = shown.find("; size ");
    if (from != std::string::npos && to != std::string::npos) shown.erase(from, to + 2 - from);
    return shown;
  };
  Drop(path);
  ASSERT_TRUE(Answer(1));
  const std::string suggested = edit();

  DestroyForms();
  Start("Suggest_Head=0\n");
  Drop(path);
  Drag(Form1->Image1, QPoint(250, 100), QPoint(250, 200));
  // The suggestion laid 32 mm (the middle of 29..34), the drag 29: a step lays the frame afresh
  // on the bar either way.
  for (int i = 0; i < 3; ++i) CtrlKey(Form1, Qt::Key_Plus);
  EXPECT_EQ(suggested, edit());
  EXPECT_EQ(finder->Calls(), 1);
}

// While the marking shown is the suggestion, a drag that starts on its frame or its bar lays a
// new marking at once, as the same drag on the photo would after a click; a hand-made marking
// keeps the two steps (a click clears it, the next drag marks).
TEST_F(HeadSuggestion, ADragThatStartsOnTheSuggestedFrameOrBarReplacesIt) {
  Start();
  const QString path = MakePng("face.png", QSize(1080, 682));
  struct Case {
    const char* on;
    std::function<QWidget*()> shape;
  };
  const Case cases[] = {{"frame", [] { return static_cast<QWidget*>(Form1->Shape2); }},
                        {"bar", [] { return static_cast<QWidget*>(Form1->Shape1); }}};
  int answer = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    Drop(path);
    ASSERT_TRUE(Answer(++answer));
    ASSERT_TRUE(Form1->SuggestionShown);
    QWidget* shape = c.shape();
    // On the frame away from the bar's column; on the bar half-way down. The press goes to
    // whichever shape lies on top there, as a user's click would.
    const QPoint onShape = shape == Form1->Shape2 ? QPoint(shape->width() / 4, 8) : QPoint(0, shape->height() / 2);
    const QPoint press = shape->mapTo(Form1, onShape);
    QWidget* hit = Form1->childAt(press);
    ASSERT_TRUE(hit == Form1->Shape1 || hit == Form1->Shape2);
    const QPoint local = hit->mapFrom(Form1, press);
    Drag(hit, local, local + QPoint(0, 90));
    const std::string replaced = MarkingShown();
    EXPECT_FALSE(Form1->SuggestionShown);
    EXPECT_EQ(Form1->DownY, press.y());
    EXPECT_EQ(replaced, DraggedMarking(press, press + QPoint(0, 90)));
    // Now hand-made: a press on its frame changes nothing.
    const QPoint inFrame(Form1->Shape2->width() / 4, 8);
    Drag(Form1->Shape2, inFrame, inFrame + QPoint(0, 40));
    EXPECT_EQ(MarkingShown(), replaced);
  }
  // The right button keeps opening the menu over the suggestion.
  Drop(path);
  ASSERT_TRUE(Answer(++answer));
  const std::string suggested = MarkingShown();
  QTest::mousePress(Form1->Shape2, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(QTest::qWaitFor([] { return Form1->PopupMenu1->isVisible(); }, 2000));
  Form1->PopupMenu1->close();
  QTest::mouseRelease(Form1->Shape2, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(MarkingShown(), suggested);
  EXPECT_TRUE(Form1->SuggestionShown);
}

// The user has the last word: a drag, or only a press on the photo, made while the finder
// runs cancels the search and keeps its answer from being laid.
TEST_F(HeadSuggestion, AMarkingStartedBeforeTheFinderEndsWins) {
  Start();
  const QString path = MakePng("face.png", QSize(1080, 682));
  struct Case {
    const char* what;
    std::function<void()> user;
  };
  const Case cases[] = {
      {"drag", [] { Drag(Form1->Image1, QPoint(100, 60), QPoint(100, 250)); }},
      {"press", [] { QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60)); }},
  };
  int answer = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (Form1->Shape1->isVisible()) QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    finder->Hold();
    const int calls = finder->Calls();
    Drop(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->Calls() == calls + 1; }));
    c.user();
    const std::string users = MarkingShown();
    finder->Release();
    EXPECT_FALSE(Answer(++answer));
    EXPECT_TRUE(finder->CancelledSeen(calls));
    EXPECT_EQ(MarkingShown(), users);
  }
}

TEST_F(HeadSuggestion, ASecondLoadCancelsTheFirstSearchAndIgnoresItsAnswer) {
  Start();
  finder->Hold();
  Drop(MakePng("first.png", QSize(1080, 682)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finder->Calls() == 1; }));
  const QString second = MakePng("second.png", QSize(540, 800));
  Drop(second);
  // The first search is told to stop; it still answers, and its answer is ignored.
  ASSERT_TRUE(QTest::qWaitFor([&] { return finder->Returned() == 1; }));
  EXPECT_TRUE(finder->CancelledSeen(0));
  EXPECT_FALSE(Answer(1));
  EXPECT_FALSE(Form1->Shape1->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return finder->Calls() == 2; }));
  finder->Release();
  ASSERT_TRUE(Answer(2));
  EXPECT_FALSE(finder->CancelledSeen(1));
  EXPECT_EQ(finder->SizeSeen(1), QSize(540, 800));
  // 540 x 800 is shown at 230 x 341: crown (250.5, 235.8) -> (106, 100), chin 470.4 -> 200.
  const std::string suggested = BarShown();
  EXPECT_TRUE(Form1->windowTitle().contains("second.png"));
  EXPECT_EQ(Form1->SizeVal->Value(), 32);
  DraggedMarking(QPoint(106, 100), QPoint(106, 200));
  EXPECT_EQ(suggested, BarShown());
}

// Off (absent, 0, or a value out of its range) runs no finder at all; 1 runs it, but only
// once the photo has been painted.
TEST_F(HeadSuggestion, TheSettingDecidesWhetherTheFinderRuns) {
  struct Case {
    QByteArray data;
    bool painted;
    int calls;
  };
  const Case cases[] = {{"", true, 0},
                        {"Suggest_Head=0\n", true, 0},
                        {"Suggest_Head=2\n", true, 0},
                        {"Suggest_Head=1\n", true, 1},
                        {"Suggest_Head=1\n", false, 0}};
  const QString path = MakePng("face.png", QSize(1080, 682));
  for (const auto& [data, painted, calls] : cases) {
    SCOPED_TRACE(data.toStdString() + (painted ? "painted" : "not painted"));
    if (Form1) DestroyForms();
    const int before = finder->Calls();
    Start(data);
    EXPECT_EQ(Form1->Suggester->Enabled(), data.contains("=1"));
    Drop(path);
    if (painted) Form1->Image1->repaint();  // the paint posts the search's start,
    QCoreApplication::sendPostedEvents(Form1->Suggester);  // which then runs
    DestroyForms();  // waits for a search started
    EXPECT_EQ(finder->Calls() - before, calls);
    EXPECT_FALSE(Form1);
  }
}

TEST_F(HeadSuggestion, NothingFoundOrAFailingFinderChangesNothingAndSaysNothing) {
  const std::function<std::optional<vision::HeadSuggestion>(const QImage&)> answers[] = {
      [](const QImage&) { return std::optional<vision::HeadSuggestion>(); },
      [](const QImage&) -> std::optional<vision::HeadSuggestion> { throw std::runtime_error("model broken"); },
      // Found, but shorter than a drag must be: no marking either.
      [](const QImage&) { return vision::HeadSuggestion{500, 300, 310}; },
  };
  Start();
  const QString path = MakePng("face.png", QSize(1080, 682));
  int answer = 0;
  for (const auto& a : answers) {
    finder->answer = a;
    if (Form1->Shape1->isVisible()) QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // First with no marking shown, then with one from the photo before.
    Drop(path);
    EXPECT_FALSE(Answer(++answer));
    EXPECT_FALSE(Form1->Shape1->isVisible());
    EXPECT_EQ(Form1->windowTitle(), "Kadrio - face.png");
    Drag(Form1->Image1, QPoint(200, 100), QPoint(200, 200));
    ASSERT_TRUE(Form1->Shape1->isVisible());
    // A new load drops the marking of the photo before, whatever the finder answers.
    Drop(path);
    EXPECT_FALSE(Answer(++answer));
    EXPECT_FALSE(Form1->Shape1->isVisible());
    EXPECT_FALSE(Form1->Shape2->isVisible());
    EXPECT_EQ(Form1->windowTitle(), "Kadrio - face.png");
  }
  EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join("\n").toStdString();
  EXPECT_TRUE(dialogs->plainMessages.isEmpty());
}

TEST_F(HeadSuggestion, ClosingTheWindowDuringASearchCancelsItAndEnds) {
  Start();
  finder->Hold();
  Drop(MakePng("face.png", QSize(1080, 682)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finder->Calls() == 1; }));
  EXPECT_TRUE(Form1->close());
  DestroyForms();  // must not wait for the held finder: the cancel ends it
  ASSERT_EQ(finder->Returned(), 1);
  EXPECT_TRUE(finder->CancelledSeen(0));
  QCoreApplication::processEvents();  // an answer posted to the closed window goes nowhere
  EXPECT_TRUE(dialogs->errors.isEmpty());
}

// The real finder in the window: after loading a portrait, the marking laid is the drag from the
// finder's crown to its chin, and it lies on the labelled head (crown y 16, chin y 180 in the
// 512 x 512 picture, within 3 % of the head's height).
TEST_F(HeadSuggestion, TheRealFinderLaysTheMarkingOnALabelledPortrait) {
  HeadFinderHook() = vision::FindHead;
  Start();
  const QString path = DataPath(QStringLiteral("faces/astronaut.jpg"));
  Drop(path);
  ASSERT_TRUE(Answer(1));
  const std::string suggested = MarkingShown();

  const QImage picture = Form1->Image1->Picture();
  const auto found = vision::FindHead(picture);
  ASSERT_TRUE(found);
  const double tolerance = 0.03 * (180 - 16);
  EXPECT_NEAR(found->crownY, 16, tolerance);
  EXPECT_NEAR(found->chinY, 180, tolerance);
  const TRect shown = Form1->Image1->DisplayedRect();
  const auto from = PictureToDisplayed(found->crownX, found->crownY, picture.width(), picture.height(), shown);
  const auto to = PictureToDisplayed(found->crownX, found->chinY, picture.width(), picture.height(), shown);
  ASSERT_TRUE(from && to);
  // The bar is the drag from the finder's crown to its chin; the frame the one placed for the
  // face (photo/Framing.h), seen on screen.
  const std::string bar = BarShown();
  const PlacementOutcome placed = photo::SuggestFrame(photo::GuideOf(*found), PlacementRules{FrameTemplate{35, 45, 29, 34}, {}, {}},
                                                      picture.width(), picture.height(), false);
  ASSERT_TRUE(placed.placement);
  EXPECT_EQ(Form1->SizeVal->Value(), placed.placement->headSizeMm);
  EXPECT_TRUE(FrameInsideShown());
  const double scale = double(shown.Width()) / picture.width();
  EXPECT_NEAR(Form1->Shape2->x(), placed.placement->frame.left * scale, 1.0) << suggested;
  EXPECT_NEAR(Form1->Shape2->y(), placed.placement->frame.top * scale, 1.0) << suggested;
  EXPECT_NEAR(Form1->Shape2->width(), placed.placement->frame.width * scale, 1.0) << suggested;
  DraggedMarking(QPoint(from->x, from->y), QPoint(to->x, to->y));
  EXPECT_EQ(bar, BarShown());
}

// What the window says after laying a suggestion: how many faces when more than one, and which
// edge has too little room when no head size keeps the frame inside the photo; the head size is
// the middle of Min..Max (29..34: 32), the frame lowered where the crown is near the top. The
// 1080 x 682 photo is shown at 540 x 341: picture rows are twice the window's.
TEST_F(HeadSuggestion, SaysHowManyFacesAndKeepsTheFrameInsideThePhoto) {
  struct Case {
    const char* what;
    int faces;
    int crownColumn;  // in the window
    int crownRow;     // in the window; the chin is on row 200
    int size;         // the head size laid (29, a drag's, when no frame fits)
    const char* notice;
  };
  const std::string tooLittle = kTooLittleRoomText;
  const std::string left =
      "The photo has too little room at its left edge for this template: use a photo with more space around the head.";
  const std::string two = "2 faces found: the largest is marked; drag to mark another.";
  const std::string both = two + "\n" + tooLittle;
  const Case cases[] = {
      {"one face, room enough", 1, 250, 100, 32, ""},
      {"two faces", 2, 250, 100, 32, two.c_str()},
      {"little room above: the frame lowered", 1, 250, 10, 32, ""},
      {"too little room above", 1, 250, 2, 29, tooLittle.c_str()},
      {"two faces and too little room", 2, 250, 2, 29, both.c_str()},
      {"the face at the left edge", 1, 20, 100, 29, left.c_str()},
  };
  Start();
  int answered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    finder->answer = [c](const QImage&) { return Face(2.0 * c.crownColumn + 1, 2.0 * c.crownRow + 1, 401, c.faces); };
    Drop(MakePng(QStringLiteral("photo%1.png").arg(answered), QSize(1080, 682)));
    ASSERT_TRUE(Answer(++answered));
    EXPECT_EQ(Form1->SizeVal->Value(), c.size);
    EXPECT_EQ(Form1->Suggester->Notice().toStdString(), c.notice);
    const bool placed = c.notice != tooLittle && c.notice != both && c.notice != left;
    if (placed) {
      EXPECT_TRUE(FrameInsideShown());
    } else {
      // No frame fits: the drag's marking stays, and says so.
      const std::string laid = MarkingShown();
      EXPECT_EQ(laid, DraggedMarking(QPoint(c.crownColumn, c.crownRow), QPoint(c.crownColumn, 200)));
    }
    // A marking of the user's own takes the note away.
    DraggedMarking(QPoint(250, 100), QPoint(250, 200));
    EXPECT_EQ(Form1->Suggester->Notice(), QString());
  }
}
