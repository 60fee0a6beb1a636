#pragma once
// The template panel's two fields for online forms: "Pixels" (the pixel rule as text) and
// "Max KB" (the largest file in KiB), one row each below the size fields.
#include <QGroupBox>
#include <QLineEdit>

#include "output/OnlineLimits.h"
#include "platform/widgets/ValidateEdit.h"

namespace kadrio {

struct OnlineLimitsFields {
  QLineEdit* pixels = nullptr;
  TValidateEdit* maxKb = nullptr;
  int bottom = 0;  // the last row's bottom edge in the group box

  OnlineLimitsText Text() const;
  void Show(const OnlineLimitsText& text);
};

// Lays the two rows into `group` from `top`, `step` apart, labels at x 15 and fields at `fieldX`
// (further right when a label needs it); the Pixels field reaches to `right`.
OnlineLimitsFields BuildOnlineLimitsFields(QGroupBox* group, int top, int step, int fieldX, int fieldH, int right);

}  // namespace kadrio
