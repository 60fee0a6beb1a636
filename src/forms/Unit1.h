#pragma once
// TForm1, the main window: the photo, its crown-to-chin marking, the capture of the
// framed region, and the handlers of the template panel (shown in the Templates window).
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "forms/MarkingOverlay.h"
#include "forms/MarkingUndo.h"
#include "forms/OnlineLimitsFields.h"
#include "imaging/FrameGeometry.h"
#include "settings/Settings.h"
#include "platform/widgets/CountryCombo.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Shape.h"
#include "platform/widgets/ValidateEdit.h"

namespace kadrio {

class HeadSuggester;

// The name of the template recorded when the main window closes.
extern QString CurrentTemplate;

// The open dialog's filter, in the "description|patterns|..." form the program keeps it in.
extern const char* const kOpenPictureFilter;
// The dialog's filter: the seven entries above, then "All pictures Kadrio reads" with every
// extension given, then "All files".
QString OpenPictureFilter(const std::vector<std::string>& extensions);
// The entry the dialog opens on, in Qt's form: "All pictures Kadrio reads (...)", so every
// picture the program reads shows, HEIC, AVIF and WebP among them.
QString OpenPictureSelectedFilter(const std::vector<std::string>& extensions);

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // --- Fields read by the other windows ---
  int32_t JpegQuality = 80;
  bool NoFrame = false;
  int32_t ImageSize = -1;
  // The newer global settings (see settings/Settings.h); absent keys keep today's behaviour.
  int32_t CaptureSource = 0;
  int32_t CaptureDpi = 0;
  QString PaperSize;
  int32_t PaperGap = 2;
  bool CutLines = false;
  // Settings values read as their defaults because they could not be used; shown once, in the
  // result window's status line at the next capture.
  QString SettingsNotice;
  QString ImageFileName;
  QString ImageFilePath;  // the loaded photo's absolute path (the Save dialog starts beside it)

  // --- Marking state (all 0 at start) ---
  int32_t DownX = 0;
  // The marking on screen is the head finder's suggestion, untouched: a left press on the
  // photo, the frame or the bar starts a new marking at once instead of clearing it first.
  bool SuggestionShown = false;
  // The marking a click or a drag on the photo last took away, for Ctrl+Z (forms/MarkingUndo.h).
  std::optional<KeptMarking> TakenMarking;
  int32_t DownY = 0;
  int32_t UpY = 0;
  long double PixelsPerMm = 0;

  // --- Components, stacked in this order over the client area ---
  TImageRect* Image1;
  TShape* Shape1;   // crown-to-chin bar
  TShape* Shape2;   // template frame
  QLabel* Label7;   // head size
  QLabel* Label8;   // crown margin
  QLabel* Image2;   // intro picture
  QLabel* Notice;         // what the window tells about the photo, over its top (hidden when empty)
  QLabel* TemplateInUse;  // the current template's name and size, in the lower left corner

  // --- Template panel (moved into the Templates window at start-up) ---
  QWidget* Panel1;
  QGroupBox* Settings;
  TCountryCombo* Country;
  QPushButton* Button4;  // Save
  QPushButton* Button1;  // Delete
  TValidateEdit* W;
  TValidateEdit* H;
  TValidateEdit* Min;
  TValidateEdit* Max;
  TValidateEdit* Cols;
  TValidateEdit* Rows;
  QPlainTextEdit* Additional;
  OnlineLimitsFields Online;  // Pixels and Max KB

  TValidateEdit* SizeVal;  // current head height in mm; never visible

  MarkingOverlay Overlay{*this};  // lays Shape1, Shape2, Label7 and Label8

  QMenu* PopupMenu1;
  QAction* Loadafile1;
  QAction* Cut1;
  QAction* emplates1;
  QAction* About1;
  QAction* Settings1;  // opens the Settings window
  QString opdFileName;  // the open dialog's last choice, offered again next time
  HeadSuggester* Suggester;
  bool ReplaceBackground = false;  // Replace_Background: a capture sets the person on the template's colour
  bool Straighten = false;   // Straighten: a capture from the photo's pixels levels the eye line  // lays the found head's marking after a load when Suggest_Head is on

  bool PhotoLoaded() const { return Image1->HasGraphic(); }
  FrameTemplate CurrentFrameTemplate() const;
  // The Pixels and Max KB fields read; throws Error naming what cannot be read.
  OnlineLimits CurrentOnlineLimits() const;

  // Opens where the Settings file's Main_Window says (see forms/WindowPlace.h), on a screen
  // whose available area is `available`; without that key the window keeps its place and size.
  void PlaceOnScreen(const QRect& available);

  // --- Handlers ---
  void FormCreate();
  void FormKeyDown(uint16_t key, Qt::KeyboardModifiers shift);
  // The intro picture for a screen of device pixel ratio `ratio`: twice as fine above 1.
  static QPixmap IntroPicture(qreal ratio);
  bool FormCloseQuery();
  void Loadafile1Click();
  void WMDropFiles(const QStringList& paths);
  // A photo named when the program is started ("kadrio FILE"): loaded as a dropped file is,
  // its whole path kept.
  void OpenAtStart(const QString& path);
  void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void Shape1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void Shape2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void StepHeadSize(bool up);
  void NudgeFrame(int dx, int dy);
  void SizeValChange();
  void Cut1Click();
  void emplates1Click();
  void About1Click();
  void Settings1Click();
  // Template panel
  void LoadSettings();
  // Takes the global settings into the fields above (at start-up and after the Settings window saves).
  void ApplyDataSettings(const DataSettings& settings);
  void LoadTemplate(const QString& name);
  void CountrySelect();
  void Button4Click();
  void Button1Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildOverlays();
  // Loads the photo; a failure is shown in a plain box and changes nothing.
  void LoadShowingFailure(const QString& path);
  void BuildMenu();
  void RebuildTemplateList();
  bool WheelStepsHeadSize(QWheelEvent* event);
  // After a photo is shown: the old marking is dropped and the caption names the new file.
  void PhotoShown();
  void ShowTemplateInUse();
  // A template change lays the frame afresh from the marking on screen, if there is one.
  void RelayMarking();

  bool capturing_ = false;
  bool dragFromSuggestion_ = false;  // a press on the suggested frame or bar started a marking
  bool rememberPlace_ = false;  // Main_Window is in use: the place is recorded on closing
  int wheelDelta_ = 0;  // eighths of a degree not yet turned into head-size steps
};

extern TForm1* Form1;

}  // namespace kadrio
