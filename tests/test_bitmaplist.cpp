// The snapshot list: order, copies, index errors.
#include <gtest/gtest.h>

#include <QPointer>
#include <string>

#include "ImagingTestSupport.h"
#include "imaging/BitMapList.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

// Pictures told apart by their colour: 'A' is 2 x 2 of grey 65, 'B' of 66, and so on.
QImage Picture(char label) {
  const auto v = static_cast<uint8_t>(label);
  return test::FlatPicture(2, 2, v, v, v);
}

char LabelOf(const QImage& img) { return img.isNull() ? '?' : static_cast<char>(img.constScanLine(0)[0]); }

std::string Contents(const TBitMapList& list) {
  std::string s;
  for (int i = 0; i < list.Count(); ++i) {
    QImage g;
    list.Get(i, g);
    s += LabelOf(g);
  }
  return s;
}

// Each step runs one operation and states the list afterwards; a step with an error index
// expects the index error for it and an unchanged list.
TEST(BitMapList, OperationsInOrder) {
  enum class Op { Insert, Get, Delete, Clear };
  struct Step {
    Op op;
    char picture;    // Insert: what to store; Get: what to receive
    int index;
    std::string contents;
    bool fails = false;
  };
  const std::vector<Step> steps = {
      {Op::Clear, 0, 0, ""},                // clear on an empty list does nothing
      {Op::Get, 0, 0, "", true},            // nothing at 0 yet
      {Op::Insert, 'A', 0, "A"},
      {Op::Insert, 'B', 0, "BA"},
      {Op::Insert, 'C', 0, "CBA"},          // newest at the front
      {Op::Get, 'C', 0, "CBA"},
      {Op::Get, 'C', 0, "CBA"},             // Get copies without removing
      {Op::Get, 'A', 2, "CBA"},
      {Op::Get, 0, 3, "CBA", true},         // Get(Count)
      {Op::Delete, 0, 3, "CBA", true},      // Delete(Count)
      {Op::Insert, 'D', 4, "CBA", true},    // beyond Count
      {Op::Get, 0, -1, "CBA", true},
      {Op::Delete, 0, -1, "CBA", true},
      {Op::Insert, 'D', -1, "CBA", true},
      {Op::Delete, 0, 0, "BA"},             // B moves to the front
      {Op::Insert, 'E', 2, "BAE"},          // index Count appends
      {Op::Insert, 'F', 1, "BFAE"},
      {Op::Delete, 0, 2, "BFE"},
      {Op::Delete, 0, 2, "BF"},
      {Op::Clear, 0, 0, ""},
      {Op::Clear, 0, 0, ""},
      {Op::Delete, 0, 0, "", true},
  };
  TBitMapList list;
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    QImage received;
    try {
      switch (s.op) {
        case Op::Insert: list.Insert(Picture(s.picture), s.index); break;
        case Op::Get: list.Get(s.index, received); break;
        case Op::Delete: list.Delete(s.index); break;
        case Op::Clear: list.Clear(); break;
      }
      EXPECT_FALSE(s.fails) << "no error raised";
    } catch (const ListIndexError& e) {
      EXPECT_TRUE(s.fails) << e.what();
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(s.index) + ")");
      EXPECT_TRUE(received.isNull());
    }
    if (s.op == Op::Get && !s.fails) {
      EXPECT_EQ(LabelOf(received), s.picture);
    }
    EXPECT_EQ(list.Count(), static_cast<int>(s.contents.size()));
    EXPECT_EQ(Contents(list), s.contents);
  }
}

TEST(BitMapList, CopiesDoNotFollowLaterChanges) {
  TBitMapList list;
  QImage picture = Picture('A');
  list.Insert(picture, 0);
  picture.bits()[0] = 'Z';  // change after the snapshot
  QImage got;
  list.Get(0, got);
  EXPECT_EQ(LabelOf(got), 'A');
  got.bits()[0] = 'Y';  // change to what was taken back
  QImage again;
  list.Get(0, again);
  EXPECT_EQ(LabelOf(again), 'A');
  EXPECT_EQ(LabelOf(picture), 'Z');
}

TEST(BitMapList, InsertAndGetShareThePixelsUntilWritten) {
  TBitMapList list;
  const QImage picture = test::NoisePicture(100, 100, 1);
  list.Insert(picture, 0);
  QImage got;
  list.Get(0, got);
  EXPECT_EQ(got.constBits(), picture.constBits());
  EXPECT_EQ(got.format(), picture.format());
  EXPECT_EQ(got.size(), picture.size());
}

TEST(BitMapList, OwnerDestroysTheList) {
  auto* owner = new QObject;
  QPointer<TBitMapList> list = new TBitMapList(owner);
  list->Insert(Picture('A'), 0);
  EXPECT_EQ(list->parent(), owner);
  delete owner;
  EXPECT_TRUE(list.isNull());
}

}  // namespace
}  // namespace kadrio
