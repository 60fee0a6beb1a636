#pragma once
// An owned, ordered list of picture copies: the result window's undo history.
#include <QImage>
#include <QObject>
#include <vector>

namespace kadrio {

class TBitMapList : public QObject {
  Q_OBJECT
 public:
  explicit TBitMapList(QObject* owner = nullptr);
  ~TBitMapList() override;

  int32_t Count() const;
  // Stores a copy of `graphic` at `index` (0..Count); later items move up.
  void Insert(const QImage& graphic, int32_t index);
  // `graphic` takes a copy of the item at `index` (0..Count-1).
  void Get(int32_t index, QImage& graphic) const;
  void Delete(int32_t index);
  void Clear();

 private:
  std::vector<QImage> items_;
};

}  // namespace kadrio
