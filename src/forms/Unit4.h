#pragma once
// TForm4, the Settings window: the global settings of the section "Data" of the Settings file.
// It shows the values read when it opens and writes them with Save, through settings/Settings.h;
// the main window then takes the new values.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "settings/Settings.h"
#include "platform/widgets/ValidateEdit.h"

namespace kadrio {

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
  ~TForm4() override;

  TValidateEdit* Quality;     // JPEG_Quality
  QCheckBox* Outline;         // No_Frame, inverted: checked draws the frame's outline on the photo
  QComboBox* Source;          // Capture_Source: 0 the window, 1 the photo's own pixels
  TValidateEdit* Dpi;         // Capture_Dpi
  TValidateEdit* SizePx;      // Image_Size
  QComboBox* Paper;           // Paper_Size, editable: a name from the list or WxH in mm
  TValidateEdit* Gap;         // Paper_Gap
  QCheckBox* CutLines;        // Cut_Lines
  QCheckBox* SuggestHead;     // Suggest_Head
  QCheckBox* Straighten;      // Straighten
  QLineEdit* FileName;        // the Settings file in use, read only
  QPushButton* SaveButton;
  QPushButton* CloseButton;

  // Reads the Settings file into the fields and shows the window.
  void Open();
  // The fields as settings. Throws Error for an empty number field.
  DataSettings Values() const;
  void ShowValues(const DataSettings& settings);
  // Checks every field, writes the keys, and hands the values to the main window. A refused
  // value stops it before anything is written.
  void SaveClick();

 private:
  DataSettings read_;  // as read by Open: keeps Save_Country, which this window does not edit
  bool placedOnce_ = false;
};

extern TForm4* Form4;

}  // namespace kadrio
