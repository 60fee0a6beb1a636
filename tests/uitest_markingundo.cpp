// One click on the photo takes the marking away, the suggested one too: Ctrl+Z in the main
// window brings it back as it was, also after a drag replaced it or the window was resized;
// Ctrl+R without a marking says what to do.
#include "FormsFixture.h"
#include "MarkingShown.h"

#include <QSignalSpy>

#include "forms/HeadSuggestion.h"
#include "forms/MarkingUndo.h"

using namespace kadrio;
using namespace kadrio::test;

class MarkingUndo : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    HeadFinderHook() = [](const QImage& p, const std::atomic<bool>*) { return HeadAtFractions(p); };
    WriteSettings("[Data]\nSuggest_Head=1\n");
    StartProgram();
  }
  void TearDown() override {
    FormsTest::TearDown();
    ResetHeadFinder();
  }
  // Shows a photo and waits for the suggestion laid on it.
  void ShowSuggested() {
    QSignalSpy answered(Form1->Suggester, &HeadSuggester::Answered);
    ShowPhoto(PatternPhoto(1080, 682));
    Form1->Suggester->PhotoLoaded();
    Form1->Image1->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 1; }));
    ASSERT_TRUE(answered.at(0).at(0).toBool());
    ASSERT_TRUE(Form1->SuggestionShown);
  }
  static QString NoticeShown() { return Form1->Notice->isHidden() ? QString() : Form1->Notice->text(); }
};

TEST_F(MarkingUndo, AClickWipesTheSuggestionAndCtrlZBringsItBack) {
  ShowSuggested();
  const std::string suggested = MarkingShown();
  QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
  EXPECT_FALSE(Form1->Shape2->isVisible());
  EXPECT_EQ(NoticeShown(), QStringLiteral("Marking removed: Ctrl+Z brings it back."));
  CtrlKey(Form1, Qt::Key_Z);
  EXPECT_EQ(MarkingShown(), suggested);
  EXPECT_TRUE(Form1->SuggestionShown);  // still the suggestion: a drag from it replaces it at once
  EXPECT_EQ(NoticeShown(), QString());
  // The marking brought back is captured as the first one would have been.
  CtrlKey(Form1, Qt::Key_R);
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
}

TEST_F(MarkingUndo, AHandMadeMarkingComesBackToo) {
  ShowPhoto(PatternPhoto(1080, 682));
  Drag(Form1->Image1, QPoint(250, 100), QPoint(250, 200));
  const std::string marked = MarkingShown();
  ASSERT_TRUE(Form1->Shape2->isVisible());
  QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
  EXPECT_FALSE(Form1->Shape2->isVisible());
  EXPECT_EQ(NoticeShown(), QStringLiteral("Marking removed: Ctrl+Z brings it back."));
  CtrlKey(Form1, Qt::Key_Z);
  EXPECT_EQ(MarkingShown(), marked);
  // Once only: a second Ctrl+Z changes nothing.
  CtrlKey(Form1, Qt::Key_Z);
  EXPECT_EQ(MarkingShown(), marked);
}

TEST_F(MarkingUndo, CtrlZUndoesADragThatReplacedTheSuggestion) {
  ShowSuggested();
  const std::string suggested = MarkingShown();
  Drag(Form1->Image1, QPoint(100, 60), QPoint(100, 150));
  ASSERT_NE(MarkingShown(), suggested);
  CtrlKey(Form1, Qt::Key_Z);
  EXPECT_EQ(MarkingShown(), suggested);
}

// Wiped, then the window resized: the marking comes back where the photo is shown now, as it
// would have followed the photo had it stayed.
TEST_F(MarkingUndo, TheMarkingComesBackWhereThePhotoIsShownNow) {
  ShowSuggested();
  const std::string atFirst = MarkingShown();
  Form1->resize(1080, 682);
  QCoreApplication::processEvents();
  const std::string followed = MarkingShown();
  ASSERT_NE(followed, atFirst);
  Form1->resize(540, 341);
  QCoreApplication::processEvents();
  ASSERT_EQ(MarkingShown(), atFirst);

  QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
  Form1->resize(1080, 682);
  QCoreApplication::processEvents();
  CtrlKey(Form1, Qt::Key_Z);
  EXPECT_EQ(MarkingShown(), followed);
}

TEST_F(MarkingUndo, ANewPhotoForgetsTheWipedMarking) {
  ShowSuggested();
  QTest::mouseClick(Form1->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
  Form1->Suggester->SetEnabled(false);
  // The same pixels again, loaded from a file as the user would.
  const QString path = dir.filePath(QStringLiteral("again.png"));
  ASSERT_TRUE(PatternPhoto(1080, 682).save(path, "PNG"));
  dialogs->openAnswers.push_back(path);
  Form1->Loadafile1->trigger();
  ASSERT_TRUE(Form1->PhotoLoaded());
  EXPECT_FALSE(Form1->TakenMarking.has_value());
  CtrlKey(Form1, Qt::Key_Z);
  EXPECT_FALSE(Form1->Shape2->isVisible());
}

TEST_F(MarkingUndo, CtrlRWithoutAMarkingSaysWhatToDo) {
  Form1->Suggester->SetEnabled(false);
  ShowPhoto(PatternPhoto(1080, 682));
  CtrlKey(Form1, Qt::Key_R);
  EXPECT_FALSE(Form2->isVisible());
  EXPECT_EQ(NoticeShown(), QString::fromLatin1(kMarkHeadFirstText));
  EXPECT_EQ(NoticeShown(), QStringLiteral("Mark the head first: drag from the top of the head down to the chin."));
  // A drag then marks the head and the notice goes.
  Drag(Form1->Image1, QPoint(250, 100), QPoint(250, 200));
  EXPECT_EQ(NoticeShown(), QString());
  CtrlKey(Form1, Qt::Key_R);
  EXPECT_TRUE(Form2->isVisible());
}
