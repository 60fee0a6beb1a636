#pragma once
// The busy cursor over the whole application while an object of this class lives: for work the
// user waits for (loading, capturing, saving). Nested uses stack; every path out restores it.
#include <QApplication>
#include <QCursor>

namespace kadrio {

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace kadrio
