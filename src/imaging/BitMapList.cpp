#include "imaging/BitMapList.h"

#include "platform/errors.h"

namespace kadrio {

TBitMapList::TBitMapList(QObject* owner) : QObject(owner) {}

TBitMapList::~TBitMapList() { Clear(); }

int32_t TBitMapList::Count() const { return static_cast<int32_t>(items_.size()); }

void TBitMapList::Insert(const QImage& graphic, int32_t index) {
  if (index < 0 || index > Count()) throw ListIndexError(index);
  // A QImage copy shares the pixels and copies them on the first write, by whichever side:
  // the item keeps what the graphic held at this moment.
  items_.insert(items_.begin() + index, graphic);
}

void TBitMapList::Get(int32_t index, QImage& graphic) const {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
  graphic = items_[static_cast<size_t>(index)];
}

void TBitMapList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
  items_.erase(items_.begin() + index);
}

void TBitMapList::Clear() {
  // Items are released from the front, then the list is emptied in one step.
  for (QImage& item : items_) item = QImage();
  items_.clear();
}

}  // namespace kadrio
