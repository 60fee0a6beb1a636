#pragma once
// Holds back the user's keys, clicks and wheel turns while it lives, and hands them on in their
// order when it ends: for a pause that lets the window repaint but must not run a command
// inside itself.
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

class QEvent;

namespace kadrio {

class InputDeferral : public QObject {
 public:
  InputDeferral();
  ~InputDeferral() override;
  InputDeferral(const InputDeferral&) = delete;
  InputDeferral& operator=(const InputDeferral&) = delete;

  size_t HeldCount() const { return held_.size(); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace kadrio
