// The template name box: completion of typed names, which selections are
// reported as the user's, and the list rebuilt under the typed text.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "platform/widgets/CountryCombo.h"

namespace kadrio {
namespace {

class CountryComboTest : public ::testing::Test {
 protected:
  // The signal is connected before the list is built, so a report caused by RebuildList itself
  // would land in emitted_ and fail the tests that expect it empty. The layout and both fields are
  // children of window_, which deletes them.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    combo_ = new TCountryCombo(&window_);
    other_ = new QLineEdit(&window_);
    layout->addWidget(combo_);
    layout->addWidget(other_);
    QObject::connect(combo_, &TCountryCombo::userSelected, [this](int index) { emitted_.push_back(index); });
    combo_->RebuildList({"UK", "USA"});
    window_.show();
    window_.activateWindow();
    combo_->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  QLineEdit* Edit() { return combo_->lineEdit(); }

  QWidget window_;
  TCountryCombo* combo_ = nullptr;
  QLineEdit* other_ = nullptr;
  // The reported indexes in order of arrival; comparing the whole vector catches extra and
  // repeated reports as well as missing ones.
  std::vector<int> emitted_;
};

TEST_F(CountryComboTest, StartsEmptyWithoutQtCompletion) {
  EXPECT_TRUE(combo_->isEditable());
  // Qt gives an editable combo box a completer of its own, which would compete with the completion
  // tested here.
  EXPECT_EQ(combo_->completer(), nullptr);
  EXPECT_EQ(combo_->insertPolicy(), QComboBox::NoInsert);
  EXPECT_EQ(combo_->count(), 2);
  EXPECT_EQ(combo_->currentIndex(), -1);
  EXPECT_EQ(combo_->currentText(), "");
  EXPECT_TRUE(emitted_.empty());
}

// A typed character replaces the selected tail, and the result is looked up as a prefix. "U" finds
// UK and selects the added "K"; "S" then replaces that "K", so "US" is looked up and finds USA,
// with "A" selected from position 2.
TEST_F(CountryComboTest, TypingUThenSCompletesUkThenUsa) {
  QTest::keyClicks(combo_, "U");
  EXPECT_EQ(combo_->currentIndex(), 0);
  EXPECT_EQ(Edit()->text(), "UK");
  EXPECT_EQ(Edit()->selectedText(), "K");
  EXPECT_EQ(Edit()->selectionStart(), 1);
  EXPECT_EQ(emitted_, std::vector<int>{0});

  QTest::keyClicks(combo_, "S");
  EXPECT_EQ(combo_->currentIndex(), 1);
  EXPECT_EQ(Edit()->text(), "USA");
  EXPECT_EQ(Edit()->selectedText(), "A");
  EXPECT_EQ(Edit()->selectionStart(), 2);
  EXPECT_EQ(emitted_, (std::vector<int>{0, 1}));
}

// With everything selected, the typed "u" alone is the prefix looked up; "France" plays no part in
// it.
TEST_F(CountryComboTest, WhollySelectedTextIsReplacedByTheCandidate) {
  Edit()->setText("France");
  Edit()->selectAll();
  QTest::keyClicks(combo_, "u");  // typed case kept, the rest as the entry spells it
  EXPECT_EQ(combo_->currentIndex(), 0);
  EXPECT_EQ(Edit()->text(), "uK");
  EXPECT_EQ(Edit()->selectedText(), "K");
  QTest::keyClicks(combo_, "s");
  EXPECT_EQ(Edit()->text(), "usA");
  EXPECT_EQ(combo_->currentIndex(), 1);
  EXPECT_EQ(emitted_, (std::vector<int>{0, 1}));
}

// Reports follow a change of index, not each completed key: all three keys here end on index 0, so
// one report is expected.
TEST_F(CountryComboTest, SameEntryAgainIsNotReported) {
  QTest::keyClicks(combo_, "U");
  QTest::keyClicks(combo_, "K");  // "UK" is still the UK entry: text whole, nothing selected
  EXPECT_EQ(Edit()->text(), "UK");
  EXPECT_FALSE(Edit()->hasSelectedText());
  EXPECT_EQ(combo_->currentIndex(), 0);
  Edit()->selectAll();
  QTest::keyClicks(combo_, "U");
  EXPECT_EQ(combo_->currentIndex(), 0);
  EXPECT_EQ(emitted_, std::vector<int>{0});
}

// A failed lookup leaves the index alone. It stays -1 when nothing was chosen, and stays on UK
// after "UZ", so text and index may disagree.
TEST_F(CountryComboTest, NoMatchTypesTheCharacterAndNothingElse) {
  QTest::keyClicks(combo_, "Fr");
  EXPECT_EQ(Edit()->text(), "Fr");
  EXPECT_EQ(combo_->currentIndex(), -1);
  EXPECT_TRUE(emitted_.empty());

  Edit()->clear();
  QTest::keyClicks(combo_, "U");  // UK, "K" selected
  QTest::keyClicks(combo_, "Z");  // "UZ" begins no entry: typed over the selection
  EXPECT_EQ(Edit()->text(), "UZ");
  EXPECT_EQ(combo_->currentIndex(), 0);  // the entry stays selected
  EXPECT_EQ(emitted_, std::vector<int>{0});
}

// "U" stops at USA, the first match. "k" makes "Uk", which passes over USA and takes UK before
// Ukraine. UK is complete, so nothing is selected and "R" extends the prefix to "UkR", which
// leaves Ukraine.
TEST_F(CountryComboTest, FirstEntryInListOrderWins) {
  combo_->RebuildList({"USA", "UK", "Ukraine"});
  QTest::keyClicks(combo_, "U");
  EXPECT_EQ(Edit()->text(), "USA");
  QTest::keyClicks(combo_, "k");
  EXPECT_EQ(Edit()->text(), "Uk");
  EXPECT_EQ(combo_->currentIndex(), 1);
  QTest::keyClicks(combo_, "R");
  EXPECT_EQ(Edit()->text(), "UkRaine");
  EXPECT_EQ(Edit()->selectedText(), "aine");
  EXPECT_EQ(emitted_, (std::vector<int>{0, 1, 2}));
}

// The caret stands at the front, yet the new character is added at the end for the lookup. Looking
// up "S" alone would find Spain at index 2 instead of XUS at 3.
TEST_F(CountryComboTest, WithoutSelectionTheCandidateIsTheWholeTextWhereverTheCaret) {
  combo_->RebuildList({"UK", "USA", "Spain", "XUS"});
  Edit()->setText("XU");
  Edit()->setCursorPosition(0);
  QTest::keyClicks(combo_, "S");  // candidate "XUS", not "S"
  EXPECT_EQ(combo_->currentIndex(), 3);
  EXPECT_EQ(Edit()->text(), "XUS");
  EXPECT_EQ(emitted_, std::vector<int>{3});
}

TEST_F(CountryComboTest, BackspaceClearsTheSelectedEntryAndIsNeverReported) {
  QTest::keyClicks(combo_, "U");  // UK, "K" selected
  QTest::keyClick(combo_, Qt::Key_Backspace);
  EXPECT_EQ(Edit()->text(), "U");
  EXPECT_EQ(combo_->currentIndex(), -1);

  QTest::keyClicks(combo_, "S");  // now USA again, selected anew
  EXPECT_EQ(combo_->currentIndex(), 1);
  EXPECT_EQ(Edit()->text(), "USA");
  // Both ways of deleting give "US" here, so the selection has to be dropped first, or this would
  // only repeat the case of Backspace on a selected tail.
  Edit()->deselect();
  Edit()->end(false);
  QTest::keyClick(combo_, Qt::Key_Backspace);  // nothing selected: the character before the caret
  EXPECT_EQ(Edit()->text(), "US");
  EXPECT_EQ(combo_->currentIndex(), -1);
  EXPECT_EQ(emitted_, (std::vector<int>{0, 1}));
}

// Focus or a direct event can bring keys to the inner edit without passing the combo box first;
// completion and Backspace must behave the same on that path.
TEST_F(CountryComboTest, KeysSentToTheEditItselfCompleteToo) {
  QTest::keyClicks(Edit(), "U");
  EXPECT_EQ(Edit()->text(), "UK");
  EXPECT_EQ(combo_->currentIndex(), 0);
  QTest::keyClick(Edit(), Qt::Key_Backspace);
  EXPECT_EQ(Edit()->text(), "U");
  EXPECT_EQ(combo_->currentIndex(), -1);
  QTest::keyClicks(Edit(), "x");
  EXPECT_EQ(Edit()->text(), "Ux");
  EXPECT_EQ(emitted_, std::vector<int>{0});
}

// The third Down meets the end of the list and changes nothing, so it adds no report; the Up that
// follows does.
TEST_F(CountryComboTest, ArrowKeysAreReported) {
  QTest::keyClick(combo_, Qt::Key_Down);
  EXPECT_EQ(combo_->currentIndex(), 0);
  EXPECT_EQ(Edit()->text(), "UK");
  QTest::keyClick(combo_, Qt::Key_Down);
  EXPECT_EQ(combo_->currentIndex(), 1);
  EXPECT_EQ(Edit()->text(), "USA");
  QTest::keyClick(combo_, Qt::Key_Down);  // already the last entry: no change
  QTest::keyClick(combo_, Qt::Key_Up);
  EXPECT_EQ(combo_->currentIndex(), 0);
  EXPECT_EQ(emitted_, (std::vector<int>{0, 1, 0}));
}

TEST_F(CountryComboTest, MousePickFromTheListIsReported) {
  combo_->showPopup();
  QAbstractItemView* view = combo_->view();
  ASSERT_TRUE(view->isVisible());
  // visualRect answers in viewport coordinates, which is why the mouse events are sent to the
  // viewport and not to the view.
  const QPoint at = view->visualRect(combo_->model()->index(1, 0)).center();
  QTest::mouseMove(view->viewport(), at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(combo_->currentIndex(), 1);
  EXPECT_EQ(Edit()->text(), "USA");
  EXPECT_EQ(emitted_, std::vector<int>{1});
}

// SelectByName compares whole names without regard to case and returns whether it found one. On
// success the text takes the entry's spelling; on failure text and index stay as they were.
TEST_F(CountryComboTest, SelectionsByTheProgramAreNotReported) {
  combo_->setCurrentIndex(1);
  EXPECT_EQ(Edit()->text(), "USA");
  EXPECT_TRUE(combo_->SelectByName("uk"));
  EXPECT_EQ(combo_->currentIndex(), 0);
  EXPECT_EQ(Edit()->text(), "UK");  // the entry's own spelling
  // Index 0 is already current, so setting the index again would not be enough to rewrite the
  // text.
  Edit()->setText("uk");
  EXPECT_TRUE(combo_->SelectByName("UK"));  // same entry: the text still takes its spelling
  EXPECT_EQ(Edit()->text(), "UK");

  Edit()->setText("Fr");
  EXPECT_FALSE(combo_->SelectByName("France"));
  EXPECT_EQ(Edit()->text(), "Fr");
  EXPECT_EQ(combo_->currentIndex(), 0);
  EXPECT_FALSE(combo_->SelectByName("U"));  // equal, not a prefix
  EXPECT_TRUE(emitted_.empty());
}

// An editable QComboBox may look up the typed text when editing ends. Here "USA" equals an entry,
// yet neither Return nor the loss of focus may select it or add a new one.
TEST_F(CountryComboTest, EnterAndFocusOutDoNotSelectAMatchingName) {
  QGuiApplication::clipboard()->setText(QStringLiteral("USA"));
  QTest::keyClick(combo_, Qt::Key_V, Qt::ControlModifier);  // a paste is not typing: no completion
  EXPECT_EQ(Edit()->text(), "USA");
  EXPECT_EQ(combo_->currentIndex(), -1);
  QTest::keyClick(combo_, Qt::Key_Return);
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(combo_->currentIndex(), -1);
  EXPECT_EQ(combo_->count(), 2);  // nothing inserted
  EXPECT_EQ(Edit()->text(), "USA");
  EXPECT_TRUE(emitted_.empty());
}

TEST_F(CountryComboTest, RebuildKeepsTheTextAndSelectsNothing) {
  QTest::keyClicks(combo_, "U");  // UK selected
  Edit()->setText("Fr");
  // The double "Zed" checks that entries are neither merged nor sorted, so the caller's order is
  // the index order.
  combo_->RebuildList({"Zed", "Alpha", "Data", "Zed"});
  EXPECT_EQ(Edit()->text(), "Fr");
  EXPECT_EQ(combo_->currentIndex(), -1);
  ASSERT_EQ(combo_->count(), 4);
  EXPECT_EQ(combo_->itemText(0), "Zed");  // not sorted
  EXPECT_EQ(combo_->itemText(1), "Alpha");
  EXPECT_EQ(combo_->itemText(3), "Zed");

  // A plain QComboBox selects its first entry when items are put into an empty list; RebuildList
  // must undo that and keep even an empty text.
  Edit()->clear();
  combo_->RebuildList({"UK", "USA"});
  EXPECT_EQ(Edit()->text(), "");  // not the first entry's name
  EXPECT_EQ(combo_->currentIndex(), -1);
  combo_->RebuildList({});
  EXPECT_EQ(combo_->count(), 0);
  EXPECT_EQ(emitted_, std::vector<int>{0});
}

}  // namespace
}  // namespace kadrio
