/*
 * Hosts a panel built elsewhere in a fixed-size tool window and centres itself over Form1 the
 * first time it is shown.
 */
#include "forms/Unit3.h"

#include <QShortcut>

#include "forms/FormLook.h"
#include "forms/Unit1.h"

namespace kadrio {

TForm3* Form3 = nullptr;

namespace {
constexpr int kBorderWidth = 5;
}

TForm3::TForm3(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
  Form3 = this;
  setWindowTitle(QStringLiteral("Templates"));
  ApplyFormLook(this, QPalette::Button);
  // The close box only hides the window; it never ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Escape closes the window as its close box does.
  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

TForm3::~TForm3() {
  if (Form3 == this) Form3 = nullptr;
}

void TForm3::TakePanel(QWidget* panel) {
  panel->setParent(this);
  panel->move(kBorderWidth, kBorderWidth);
  // setParent hides a widget even if it was visible, so the panel must be shown again here.
  panel->show();
  setFixedSize(panel->width() + 2 * kBorderWidth, panel->height() + 2 * kBorderWidth);
}

void TForm3::showEvent(QShowEvent* event) {
  // Only the first placement is automatic, so a position the user drags the window to is kept.
  // While Form1 is null the flag stays false and a later show tries again.
  if (!placedOnce_ && Form1) {
    placedOnce_ = true;
    const QRect main = Form1->frameGeometry();
    move(main.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  QWidget::showEvent(event);
}

}  // namespace kadrio
