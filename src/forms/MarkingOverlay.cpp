/*
 * Builds and moves the bar, frame, labels and plates drawn over the photo. The widgets and the
 * marking's numbers (DownX, DownY, UpY, PixelsPerMm) live on the form, so its handlers and this
 * code share one state. Build must run first, because the other methods dereference the widgets it
 * makes. Show lays a whole marking and ends in Anchor, which records it against the photo as
 * displayed; FollowDisplayedPhoto later works out the marking's new place from that record, and
 * Hide invalidates it.
 */
#include "forms/MarkingOverlay.h"

#include <QApplication>
#include <algorithm>
#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPalette>

#include "forms/Unit1.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/HaloLabel.h"

namespace kadrio {

namespace {

// White text outlined in black, as the bar is haloed, readable on a white wall.
QLabel* MakeMarkerLabel(QWidget* parent) {
  auto* label = new HaloLabel(parent);
  label->SetHalo(QColor(0, 0, 0, 220), 3);
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSize(8);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(p);
  label->setAutoFillBackground(false);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setContentsMargins(2, 1, 2, 1);  // room for the halo
  label->hide();
  return label;
}

// A soft halo of the contrasting colour around whatever the widget draws, so a white bar and
// white labels stay visible on a light photo and the dark outline on a dark one.
void AddHalo(QWidget* w, const QColor& color) {
  auto* halo = new QGraphicsDropShadowEffect(w);
  halo->setOffset(0, 0);
  halo->setBlurRadius(4);
  halo->setColor(color);
  // The widget takes ownership of the effect here; setting another one would delete this one.
  w->setGraphicsEffect(halo);
}

// A label on a dark translucent plate, which mouse presses pass through to the photo.
QLabel* MakePlateLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setStyleSheet(QStringLiteral(
      "QLabel { background: rgba(0, 0, 0, 170); color: white; padding: 3px 7px; border-radius: 3px; }"));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->hide();
  return label;
}

}  // namespace

void MarkingOverlay::Build() {
  TForm1& f = form_;
  f.Shape1 = new TShape(&f);
  f.Shape1->SetPenColor(Qt::white);
  f.Shape1->SetBrush(TShape::BrushStyle::DiagonalCross, Qt::white);
  f.Shape1->setGeometry(0, 0, 1, 65);
  f.Shape1->hide();
  QObject::connect(f.Shape1, &TShape::mouseDown, &f, [&f](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    Guarded([&] { f.Shape1MouseDown(b, m, x, y); });
  });

  f.Shape2 = new TShape(&f);
  f.Shape2->SetPenColor(QApplication::palette().color(QPalette::Shadow));
  f.Shape2->SetBrush(TShape::BrushStyle::Clear);
  f.Shape2->setGeometry(0, 0, 65, 65);
  f.Shape2->hide();
  QObject::connect(f.Shape2, &TShape::mouseDown, &f, [&f](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    Guarded([&] { f.Shape2MouseDown(b, m, x, y); });
  });

  f.Shape1->installEventFilter(&f);
  f.Shape2->installEventFilter(&f);

  f.Label7 = MakeMarkerLabel(&f);
  f.Label8 = MakeMarkerLabel(&f);

  AddHalo(f.Shape1, Qt::black);
  AddHalo(f.Shape2, Qt::white);

  f.Notice = MakePlateLabel(&f);
  f.TemplateInUse = MakePlateLabel(&f);
}

// Only the size comes from the bar widget; the corner is the stored press point, so DownX and
// DownY must be current.
Box MarkingOverlay::BarBox() const {
  return Box{form_.DownX, form_.DownY, form_.Shape1->width(), form_.Shape1->height()};
}

Box MarkingOverlay::FrameBox() const {
  const TShape* s = form_.Shape2;
  return Box{s->x(), s->y(), s->width(), s->height()};
}

void MarkingOverlay::PlaceFrame(const Box& frame) {
  form_.Shape2->setGeometry(frame.left, frame.top, frame.width, frame.height);
}

void MarkingOverlay::PlaceLabels() {
  const MarkerLabelPlaces at = PlaceMarkerLabels(form_.DownX, form_.DownY, form_.UpY);
  form_.Label7->move(at.headX, at.headY);
  form_.Label8->move(at.crownX, at.crownY);
}

// DownX, DownY and UpY must be set before this call: the marking passed in does not set them, yet
// the labels are placed from them.
void MarkingOverlay::Show(const Marking& m) {
  TForm1& f = form_;
  f.Shape1->setGeometry(m.bar.left, m.bar.top, m.bar.width, m.bar.height);
  f.SizeVal->SetValue(m.headSizeMm);
  f.PixelsPerMm = m.pixelsPerMm;
  PlaceFrame(m.frame);
  f.setWindowTitle(MarkingCaption(m.frame, f.PixelsPerMm, f.ImageFileName));
  const MarkerLabelPlaces at = PlaceMarkerLabels(f.DownX, f.DownY, f.UpY);
  f.Label7->move(at.headX, at.headY);
  // Reads the size back from the control, so the label shows the value the control holds.
  ShowHeadSize(f.SizeVal->Value());
  ShowCrownMargin(m.crownMarginMm);
  f.Label8->move(at.crownX, at.crownY);
  f.Shape1->show();
  f.Shape2->show();
  f.Label7->show();
  f.Label8->show();
  // Anchoring comes last because it copies the frame's geometry and the scale from the form; any
  // earlier and it would record the previous marking.
  Anchor();
}

void MarkingOverlay::Hide() {
  form_.Shape1->hide();
  form_.Shape2->hide();
  form_.Label7->hide();
  form_.Label8->hide();
  // With no valid anchor FollowDisplayedPhoto returns at once, so a resize leaves the hidden
  // marking alone.
  anchor_.valid = false;
}

void MarkingOverlay::ShowHeadSize(int32_t mm) {
  form_.Label7->setText(QStringLiteral("%1 mm").arg(mm));
  form_.Label7->adjustSize();
}

void MarkingOverlay::ShowCrownMargin(int32_t mm) {
  form_.Label8->setText(QStringLiteral("crown %1 mm").arg(mm));
  form_.Label8->adjustSize();
}

void MarkingOverlay::UpdateCrownMargin() {
  ShowCrownMargin(CrownMarginMm(form_.DownY, form_.Shape2->y(), form_.PixelsPerMm));
}

// The frame itself stays shown, without its halo. Pair each call with ShowMarkers: a second call
// in a row would record both plates as hidden, and they would not come back.
void MarkingOverlay::HideMarkers() {
  TForm1& f = form_;
  f.Shape1->hide();
  f.Label7->hide();
  f.Label8->hide();
  // isHidden reports the plate's own state, so it holds even while the window itself is not on
  // screen.
  noticeWasShown_ = !f.Notice->isHidden();
  templateWasShown_ = !f.TemplateInUse->isHidden();
  f.Notice->hide();
  f.TemplateInUse->hide();
  if (QGraphicsEffect* halo = f.Shape2->graphicsEffect()) halo->setEnabled(false);
}

void MarkingOverlay::ShowMarkers() {
  TForm1& f = form_;
  f.Shape1->show();
  f.Label7->show();
  f.Label8->show();
  f.Notice->setVisible(noticeWasShown_);
  f.TemplateInUse->setVisible(templateWasShown_);
  if (QGraphicsEffect* halo = f.Shape2->graphicsEffect()) halo->setEnabled(true);
}

void MarkingOverlay::ShowNotice(const QString& text) {
  // A long notice wraps within the photo shown (or the window) rather than running past it.
  const TRect shown = form_.Image1->DisplayedRect();
  // A photo shown 500 pixels wide gives 488; one shown 100 wide gives 88, which the floor below
  // raises to 120.
  const int room = (shown.Width() > 0 ? shown.Width() : form_.width()) - 12;
  form_.Notice->setWordWrap(true);
  form_.Notice->setMaximumWidth(std::max(120, room));
  form_.Notice->setText(text);
  // Wrapping, maximum width and text must be set before this, since the size is worked out from
  // them; centring the notice then needs that size.
  form_.Notice->adjustSize();
  form_.Notice->setVisible(!text.isEmpty());
  PlaceCornerLabels();
}

void MarkingOverlay::ShowTemplateInUse(const QString& name, int32_t widthMm, int32_t heightMm) {
  form_.TemplateInUse->setText(QStringLiteral("%1: %2 \u00d7 %3 mm").arg(name).arg(widthMm).arg(heightMm));
  form_.TemplateInUse->adjustSize();
  form_.TemplateInUse->show();
  PlaceCornerLabels();
}

// Both plates must already have their final size. With the photo at left 100, 400 wide, and a
// notice 200 wide, the notice starts at x = 100 + (400 - 200) / 2 = 200. A notice wider than the
// photo could start left of the window, so x is held at 0 or more.
void MarkingOverlay::PlaceCornerLabels() {
  TForm1& f = form_;
  const int margin = 6;
  f.TemplateInUse->move(margin, f.height() - f.TemplateInUse->height() - margin);
  // The notice over the top of the photo shown, or of the window before a photo is.
  const TRect shown = f.Image1->DisplayedRect();
  const int left = shown.Width() > 0 ? shown.Left : 0;
  const int width = shown.Width() > 0 ? shown.Width() : f.width();
  f.Notice->move(std::max(0, left + (width - f.Notice->width()) / 2), std::max(0, shown.Top) + margin);
}

void MarkingOverlay::Anchor() {
  const TForm1& f = form_;
  anchor_.valid = true;
  // The key changes when the picture is replaced or its pixels are altered, which is how
  // FollowDisplayedPhoto notices a different photo.
  anchor_.pictureKey = f.Image1->Picture().cacheKey();
  anchor_.displayed = f.Image1->DisplayedRect();
  anchor_.downX = f.DownX;
  anchor_.downY = f.DownY;
  anchor_.upY = f.UpY;
  anchor_.frame = FrameBox();
  anchor_.pixelsPerMm = f.PixelsPerMm;
}

void MarkingOverlay::FollowDisplayedPhoto(const QSize& oldSize) {
  TForm1& f = form_;
  // A DownY of 0 stands for no press, so there is no marking to move.
  if (!anchor_.valid || f.DownY == 0 || !f.PhotoLoaded()) return;
  const QImage& photo = f.Image1->Picture();
  if (anchor_.pictureKey != photo.cacheKey()) {
    // Another photo was loaded under the marking, which kept its place: take the markers as
    // they lie over that photo at the size before this resize.
    const TRect before = DisplayedRectFor(photo.width(), photo.height(), oldSize.width(), oldSize.height(),
                                          f.Image1->Settings());
    Anchor();
    // Anchor has just stored the rectangle displayed now, but the markers still lie where the old
    // size put them, so the earlier rectangle must replace it afterwards.
    anchor_.displayed = before;
  }
  // The anchor is not retaken after a move, so successive resizes start from the same record and
  // rounding does not build up.
  const std::optional<FollowedMarking> m = FollowMarking(anchor_, f.Image1->DisplayedRect());
  if (!m) return;
  f.DownX = m->downX;
  f.DownY = m->downY;
  f.UpY = m->upY;
  f.PixelsPerMm = m->pixelsPerMm;
  // The bar stays one pixel wide; DownY 120 and UpY 300 make it 180 high.
  f.Shape1->setGeometry(f.DownX, f.DownY, 1, f.UpY - f.DownY);
  PlaceFrame(m->frame);
  PlaceLabels();
}

}  // namespace kadrio
