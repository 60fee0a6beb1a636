#pragma once
// TForm3, the Templates window: a small always-on-top tool window that shows the
// main window's template panel. It has no controls or handlers of its own.
#include <QWidget>

namespace kadrio {

class TForm3 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
  ~TForm3() override;

  // Takes the panel in, inside a border of 5 pixels, and sizes itself to it.
  void TakePanel(QWidget* panel);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placedOnce_ = false;
};

extern TForm3* Form3;

}  // namespace kadrio
