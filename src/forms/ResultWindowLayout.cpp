// The result window's size and the lines of its status bar: the window fits its picture within
// the screen, and each status text shows whole, on a line of its own when need be.
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

#include "forms/PhotoCheckWindow.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/WindowPlace.h"

namespace kadrio {

namespace {
// Room the status bar keeps around and between its texts.
constexpr int kStatusBarSlack = 32;
constexpr int kStatusTextGap = kStatusBarSlack / 3;
// The designed width, the narrowest the window is made for a small picture.
constexpr int kNarrowestWidth = 258;
// The frame a window manager puts around the window, allowed for before the window has one.
const QSize kFrameAllowance(16, 40);
}  // namespace

int TForm2::StatusHeight() const { return statusLines_ * kResultStatusLineHeight; }

void TForm2::LayoutChildren() {
  const int status = StatusHeight();
  Image1->setGeometry(0, 0, width(), std::max(0, height() - status));
  for (int i = 0; i < int(StatusLines.size()); ++i) {
    StatusLines[size_t(i)]->setGeometry(0, height() - status + i * kResultStatusLineHeight, width(), kResultStatusLineHeight);
    if (i > 0) StatusLines[size_t(i)]->setVisible(i < statusLines_);
  }
}

void TForm2::LayoutStatus(bool keepPicture) {
  if (layingStatus_) return;
  layingStatus_ = true;
  QLabel* const texts[] = {StatusText, NoticeText, BackgroundText, Check ? Check->Summary : nullptr};
  std::vector<int> widths;
  for (QLabel* t : texts) widths.push_back(t && !t->text().isEmpty() ? t->sizeHint().width() : 0);
  const std::vector<int> lines = StatusTextLines(widths, width(), kStatusTextGap);
  // The permanent texts leave their bars and come back in order, each on its line.
  int count = 1;
  bool moved = false;
  for (size_t i = 1; i < std::size(texts); ++i) {
    if (!texts[i]) continue;
    if (widths[i] > 0) count = std::max(count, lines[i] + 1);
    moved = moved || texts[i]->parentWidget() != StatusLines[size_t(lines[i])];
  }
  if (moved) {
    for (size_t i = 1; i < std::size(texts); ++i)
      if (texts[i])
        for (QStatusBar* line : StatusLines) line->removeWidget(texts[i]);
    for (size_t i = 1; i < std::size(texts); ++i)
      if (texts[i]) StatusLines[size_t(lines[i])]->addPermanentWidget(texts[i]);
    for (size_t i = 1; i < std::size(texts); ++i)
      if (texts[i]) texts[i]->show();
  }
  if (count != statusLines_) {
    const int grow = (count - statusLines_) * kResultStatusLineHeight;
    statusLines_ = count;
    if (keepPicture && ScreenRoom().height() >= height() + grow) {
      // Not a resize by the user: the status text stays as it is.
      const QString text = StatusText->text();
      ResizeForPicture(QSize(width(), height() + grow));
      StatusText->setText(text);
    }
    LayoutChildren();
  }
  // A text cut short by a window too narrow for it shows whole in its tooltip.
  for (QLabel* t : {StatusText, NoticeText})
    t->setToolTip(t->sizeHint().width() + kStatusTextGap > width() ? t->text() : QString());
  layingStatus_ = false;
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest && std::find(StatusLines.begin(), StatusLines.end(), watched) != StatusLines.end())
    QMetaObject::invokeMethod(this, [this] { LayoutStatus(true); }, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

void TForm2::ResizeForPicture(QSize size) {
  ownSize_ = size;
  resize(size);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  LayoutChildren();
  QWidget::resizeEvent(event);
  FormResize();
  // A size this window chose itself (which may arrive later, from the window system) keeps the
  // picture's room when the status needs another line; one the user chose is left as it is.
  LayoutStatus(event->size() == ownSize_);
}

QRect TForm2::ScreenRoom() const {
  const QScreen* s = screen();
  const QRect available = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  QSize frame = frameGeometry().size() - size();
  if (frame.width() <= 0 && frame.height() <= 0) frame = kFrameAllowance;
  return QRect(available.topLeft(), available.size() - frame);
}

void TForm2::FitToPicture() {
  const QRect room = ScreenRoom();
  ResizeForPicture(ClientSizeForPicture(Picture().size(), room.size(), StatusHeight(), kNarrowestWidth));
  if (centredOnce_) move(KeptInside(QRect(pos(), size()), room).topLeft());
}

void TForm2::showEvent(QShowEvent* event) {
  if (!centredOnce_ && Form1) {
    centredOnce_ = true;
    const QRect main = Form1->frameGeometry();
    const QPoint centred = main.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2);
    move(KeptInside(QRect(centred, size()), ScreenRoom()).topLeft());
  }
  QWidget::showEvent(event);
}

void TForm2::WidenForStatusTexts() {
  // The texts that do not fit beside each other go to a second line; the window is widened,
  // within the screen, only for one that is longer than the window on its own.
  int needed = 0;
  for (QLabel* t : {StatusText, NoticeText, BackgroundText, Check ? Check->Summary : nullptr})
    if (t) needed = std::max(needed, t->sizeHint().width() + kStatusBarSlack);
  needed = std::min(needed, ScreenRoom().width());
  if (width() < needed) ResizeForPicture(QSize(needed, height()));
  LayoutStatus(true);
}

void TForm2::ShowStatusReport(const QString& text) {
  // A resize shows the picture's size in the status text again: widen the window for the
  // report first, then show it.
  StatusText->setText(text);
  WidenForStatusTexts();
  StatusText->setText(text);
  LayoutStatus(true);
}

}  // namespace kadrio
