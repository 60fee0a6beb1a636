#pragma once
// A label whose text is drawn with a solid outline of a contrasting colour around each letter,
// so white text stays readable on a white wall as on a dark coat. The label's contents margins
// leave room for the outline.
#include <QColor>
#include <QLabel>

namespace kadrio {

class HaloLabel : public QLabel {
 public:
  explicit HaloLabel(QWidget* parent = nullptr) : QLabel(parent) {}
  void SetHalo(const QColor& color, qreal width);
  QColor Halo() const { return halo_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor halo_ = Qt::black;
  qreal width_ = 3;
};

}  // namespace kadrio
