#pragma once
// TForm2, the result window: the captured photo or its print sheet, the adjustments
// with undo, and the ways out (clipboard, JPEG, printer).
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QWidget>
#include <array>

#include "imaging/BitMapList.h"
#include "output/PrintDensity.h"
#include "platform/widgets/ImageView.h"

namespace kadrio {

class PhotoCheckPanel;

// True exactly while the result picture is a sheet (of Cols x Rows or for photo paper).
extern bool Tiled;

// The height of one line of the status bar.
inline constexpr int kResultStatusLineHeight = 23;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  TImageRect* Image1;
  QStatusBar* StatusBar1;
  // The status bar's lines, StatusBar1 first: a text that does not fit beside the ones before
  // it starts the next line (the notice, then the photo check's summary), so each shows whole.
  std::array<QStatusBar*, 3> StatusLines{};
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
  // The status bar's height: one line, or more when the texts need them.
  int StatusHeight() const;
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
  bool eventFilter(QObject* watched, QEvent* event) override;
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
  // Shows `text` as the status text, the window widened for it first.
  void ShowStatusReport(const QString& text);
  // Sizes the window to show its picture whole within the screen, and keeps it on the screen.
  void FitToPicture();
  QRect ScreenRoom() const;
  // Puts the status texts on their lines; `keepPicture` grows or shrinks the window by the lines
  // it adds or removes, so the picture keeps its room (a text changed, not the window).
  void LayoutStatus(bool keepPicture);
  // After a change of the picture: its size in the status text, and the photo check again.
  void PictureChanged();
  // Resizes the window for its picture or its texts (not as the user does).
  void ResizeForPicture(QSize size);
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
  int statusLines_ = 1;
  QSize ownSize_;  // the size this window last chose for itself
  bool layingStatus_ = false;
};

extern TForm2* Form2;

}  // namespace kadrio
