#pragma once
// The look the result and Templates windows share: a background colour of the system
// palette and the small dialog font (8 point).
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace kadrio {

inline void ApplyFormLook(QWidget* form, QPalette::ColorRole background) {
  QPalette p = form->palette();
  p.setColor(QPalette::Window, p.color(background));
  form->setPalette(p);
  form->setAutoFillBackground(true);
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(8);
  form->setFont(f);
}

}  // namespace kadrio
