/*
 * Filters the application's events for as long as the object lives: user input is copied into
 * held_ and swallowed, while other events such as repaints pass through. The destructor removes
 * the filter, then posts the copies.
 */
#include "platform/widgets/InputDeferral.h"

#include <QCoreApplication>
#include <QEvent>

namespace kadrio {

namespace {

bool IsUserCommand(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputDeferral::InputDeferral() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

InputDeferral::~InputDeferral() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  // A target destroyed meanwhile reads as null and its event is dropped; otherwise postEvent takes
  // ownership, hence release().
  for (auto& [target, event] : held_)
    if (target) QCoreApplication::postEvent(target, event.release());
}

bool InputDeferral::eventFilter(QObject* target, QEvent* event) {
  if (!IsUserCommand(event->type())) return false;
  // A copy is needed because the original belongs to its sender.
  held_.emplace_back(target, std::unique_ptr<QEvent>(event->clone()));
  return true;
}

}  // namespace kadrio
