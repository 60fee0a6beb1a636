#pragma once
// A rectangle shape drawn over other controls: an outline pen and a brush.
#include <QColor>
#include <QWidget>

namespace kadrio {

class TShape : public QWidget {
  Q_OBJECT
 public:
  enum class BrushStyle { Clear, DiagonalCross };

  explicit TShape(QWidget* owner = nullptr);

  void SetPenColor(const QColor& c);
  QColor PenColor() const { return penColor_; }
  // A clear pen draws nothing; the shape is then invisible but still takes presses.
  void SetPenClear(bool clear);
  bool PenClear() const { return penClear_; }
  void SetBrush(BrushStyle style, const QColor& color = Qt::white);

 signals:
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QColor penColor_ = Qt::black;
  bool penClear_ = false;
  BrushStyle brush_ = BrushStyle::Clear;
  QColor brushColor_ = Qt::white;
};

}  // namespace kadrio
