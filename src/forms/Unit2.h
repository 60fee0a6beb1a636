#pragma once
// TForm2, the result window: the captured photo or its print sheet, the adjustments
// with undo, and the ways out (clipboard, JPEG, printer).
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QWidget>

#include "imaging/BitMapList.h"
#include "output/PrintDensity.h"
#include "platform/widgets/ImageView.h"

namespace kadrio {

class PhotoCheckPanel;

// True exactly while the result picture is a sheet (of Cols x Rows or for photo paper).
extern bool Tiled;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  TImageRect* Image1;
  QStatusBar* StatusBar1;
  QLabel* StatusText;  // the status bar's one simple text
  QLabel* NoticeText;  // the bar's permanent section: the last capture's enlargement, if any
  QLabel* BackgroundText;  // "Background: white" once the background is replaced
  QMenu* PopupMenu1;
  QAction* Resize1;
  QAction* iletheimage1;
  QAction* LIghtenimage1;
  QAction* Darkenimage1;
  QAction* Contrast1;
  QAction* Contrast2;
  QAction* Sharpenimage1;
  QAction* PlainBackground1;  // the person set on the template's colour (disabled where refused)
  QAction* AutoLight1;
  QAction* UNDO1;
  QAction* N1;
  QAction* Copy1;
  QAction* Saveanimage1;
  QAction* Print1;
  TBitMapList* BL;
  PhotoCheckPanel* Check = nullptr;  // the photo check's summary, menu item and window

  long double SheetWidthMm = 0;
  long double SheetHeightMm = 0;
  long double SheetWidthIn = 0;
  long double SheetHeightIn = 0;

  // What the picture shown is: a single photo, a sheet, or a sheet for photo paper. The
  // saved and copied density and the printed size follow it.
  PictureState State;

  QImage& Picture() { return Image1->MutablePicture(); }

  // The hand-over of a capture from the main window.
  void TakeCapture(const QImage& captured);
  void TakeTemplateSize();
  // Shows what the main window says about the capture it handed over; empty clears it.
  void ShowCaptureNotice(const QString& notice);

  void FormResize();
  // The status text states the picture's own size; called after every change of the picture.
  void ShowPictureSize();
  void FormKeyDown(uint16_t key, Qt::KeyboardModifiers shift);
  // The Menu key, or Shift+F10: the keyboard's ways to the menu.
  static bool IsMenuKey(uint16_t key, Qt::KeyboardModifiers shift);
  // Opens the menu over the middle of the picture with its first item active.
  void OpenMenuFromKeyboard();
  void FormCloseQuery();
  void iletheimage1Click();
  void Resize1Click();
  void LIghtenimage1Click();
  void Darkenimage1Click();
  void Contrast1Click();
  void Contrast2Click();
  void Sharpenimage1Click();
  void PlainBackground1Click();
  void AutoLight1Click();
  // Shows what the background is ("Background: white"); empty clears it.
  void ShowBackground(const QString& text);
  // Enables Plain background for a single photo of a template that accepts an edited background;
  // otherwise it is disabled with the reason as its tooltip.
  void RefreshBackgroundCommand();
  void UNDO1Click();
  void Copy1Click();
  void Saveanimage1Click();
  void Print1Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  template <class Change>
  void Adjust(Change change);
  // Keeps the picture, its state and caption for UNDO before an operation changes them.
  void Record();
  void TileOnPaper();
  // Saves the file within `maxKb` kB at the highest quality that fits, reported in the status
  // text; throws Error, writing nothing, when even the lowest quality does not fit.
  void SaveWithinSize(const QString& path, int32_t maxKb, const PictureDensity& d);
  void WidenForStatusTexts();
  void SetState(const PictureState& state);
  // The state and caption of each undo snapshot, index for index with BL.
  struct Recorded {
    PictureState state;
    QString caption;
    QString background;
  };
  std::vector<Recorded> history_;
  void LayoutChildren();
  bool centredOnce_ = false;
};

extern TForm2* Form2;

}  // namespace kadrio
