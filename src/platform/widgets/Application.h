#pragma once
#include <QApplication>
#include <exception>

namespace kadrio {

// The application object. An exception that escapes any event handler ends that
// handler only: it is shown in an error box captioned with the application title,
// its message given a full stop where it needs one, and the program goes on.
class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the exception as the application-wide handler does.
void HandleException(const std::exception& error);
// Runs `handler`, sending anything it throws to HandleException. For code paths
// that Qt calls outside notify() (menu actions run inside a nested loop, timers).
template <class F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

}  // namespace kadrio
