#pragma once
// The look the result and Templates windows share: a background colour of the system
// palette and the small dialog font (8 point).
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace kadrio {

// The small dialog font (8 point; the system substitutes its own sans-serif face).
inline QFont FormFont() {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(8);
  return f;
}

inline void ApplyFormLook(QWidget* form, QPalette::ColorRole background) {
  QPalette p = form->palette();
  p.setColor(QPalette::Window, p.color(background));
  form->setPalette(p);
  form->setAutoFillBackground(true);
  form->setFont(FormFont());
}

}  // namespace kadrio
