/*
 * Wraps Qt's event delivery so that an exception from a handler becomes an error box.
 */
#include "platform/widgets/Application.h"

#include "platform/errors.h"
#include "platform/widgets/Dialogs.h"

namespace kadrio {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    // Whatever is not a std::exception carries no message to show.
    dialogs::ShowError(QStringLiteral("Unexpected error."));
  }
  // After an exception the event counts as handled.
  return true;
}

void HandleException(const std::exception& error) {
  dialogs::ShowError(QString::fromStdString(WithFullStop(error.what())));
}

}  // namespace kadrio
