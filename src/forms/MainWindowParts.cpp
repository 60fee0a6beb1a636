// The main window's parts that are made once: the photo view with the marking over it and the
// intro picture, and the menu with its shortcuts and the keys. The handlers they call live in
// Unit1.cpp.
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

#include "forms/Unit1.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/KeyCodes.h"

namespace kadrio {

void TForm1::BuildOverlays() {
  Image1 = new TImageRect(this);
  Image1->Settings() = ViewSettings{false, true, false};
  Image1->setGeometry(rect());
  // A refusal thrown by a mouse handler is shown here, before it could unwind through Qt's
  // event delivery, which is built without exceptions and would leak the event it was copying.
  connect(Image1, &TImageRect::mouseDown, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    Guarded([&] { Image1MouseDown(b, m, x, y); });
  });
  connect(Image1, &TImageRect::mouseUp, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    Guarded([&] { Image1MouseUp(b, m, x, y); });
  });
  Image1->installEventFilter(this);

  Overlay.Build();

  Image2 = new QLabel(this);
  Image2->setPixmap(IntroPicture(devicePixelRatioF()));
  Image2->setGeometry(50, 48, 450, 241);
}

void TForm1::BuildMenu() {
  PopupMenu1 = new QMenu(this);
  Loadafile1 = PopupMenu1->addAction(QStringLiteral("Load an image file"));
  Cut1 = PopupMenu1->addAction(QStringLiteral("Copy selected region"));
  emplates1 = PopupMenu1->addAction(QStringLiteral("View Templates"));
  About1 = PopupMenu1->addAction(QStringLiteral("About"));
  // Shown in the menu; the keys themselves are handled by FormKeyDown so one press runs once.
  Settings1 = PopupMenu1->addAction(QStringLiteral("Settings…"));
  const std::pair<QAction*, QKeySequence> shortcuts[] = {{Loadafile1, QKeySequence(Qt::CTRL | Qt::Key_O)},
                                                         {Cut1, QKeySequence(Qt::CTRL | Qt::Key_R)},
                                                         {emplates1, QKeySequence(Qt::CTRL | Qt::Key_T)},
                                                         {About1, QKeySequence(Qt::Key_F1)},
                                                         {Settings1, QKeySequence(Qt::CTRL | Qt::Key_Comma)}};
  for (const auto& [action, keys] : shortcuts) {
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
  }
  connect(Loadafile1, &QAction::triggered, this, [this] { Guarded([this] { Loadafile1Click(); }); });
  connect(Cut1, &QAction::triggered, this, [this] { Guarded([this] { Cut1Click(); }); });
  connect(emplates1, &QAction::triggered, this, [this] { Guarded([this] { emplates1Click(); }); });
  connect(About1, &QAction::triggered, this, [this] { Guarded([this] { About1Click(); }); });
  connect(Settings1, &QAction::triggered, this, [this] { Guarded([this] { Settings1Click(); }); });
}

void TForm1::FormKeyDown(uint16_t key, Qt::KeyboardModifiers shift) {
  if (key == VK_F1) {
    About1->trigger();
    return;
  }
  if (!shift.testFlag(Qt::ControlModifier)) return;
  if (key == VK_O) {
    Loadafile1->trigger();
    return;
  }
  if (key == VK_T) {
    emplates1->trigger();
    return;
  }
  if (key == VK_OEM_COMMA) {
    Settings1->trigger();
    return;
  }
  if (!PhotoLoaded()) return;
  switch (key) {
    case VK_LEFT: NudgeFrame(-3, 0); break;
    case VK_RIGHT: NudgeFrame(3, 0); break;
    case VK_UP: NudgeFrame(0, -3); break;
    case VK_DOWN: NudgeFrame(0, 3); break;
    case VK_ADD:
    case VK_OEM_PLUS: StepHeadSize(true); break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: StepHeadSize(false); break;
    case VK_R: Cut1->trigger(); break;
    case VK_Z: UndoMarkingTaken(*this); break;
    default: break;
  }
}

QPixmap TForm1::IntroPicture(qreal ratio) {
  // Drawn twice as fine for a scaled screen, so it stays sharp there.
  if (ratio <= 1.0) return QPixmap(QStringLiteral(":/intro.png"));
  QPixmap fine(QStringLiteral(":/intro@2x.png"));
  fine.setDevicePixelRatio(2.0);
  return fine;
}

}  // namespace kadrio
