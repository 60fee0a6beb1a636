/*
 * Runs photo checks on worker threads and shows their results in a status bar label and a table
 * window. RecheckShownPicture gathers picture, rules and density and hands them to the panel's
 * Check, which starts a thread; the thread queues its report back to the panel, and Answer stores
 * it and refreshes label and window. Each run has a number, and only the latest one may change
 * what is shown. Cancelled runs still answer, which is how their threads get joined and removed.
 */
#include "forms/PhotoCheckWindow.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kadrio {

QString VerdictMark(vision::Verdict verdict) {
  switch (verdict) {
    case vision::Verdict::Pass: return QStringLiteral("✔ pass");
    case vision::Verdict::Warn: return QStringLiteral("! warn");
    case vision::Verdict::Fail: return QStringLiteral("✘ fail");
    case vision::Verdict::NotChecked: break;
  }
  // NotChecked leaves the switch and ends here, so the function returns a text for it too.
  return QStringLiteral("– not checked");
}

namespace {

// Rounds to whole numbers from 100 up and to two decimals below: 123.4 gives 123 and 0.456 gives
// 0.46. Percent and degree signs follow the number directly, other units after a space. A check
// without a value shows a dash.
QString ValueText(const vision::CheckResult& r) {
  if (!r.value) return QStringLiteral("–");
  const double v = *r.value;
  QString text = QString::number(std::abs(v) >= 100 ? std::round(v) : std::round(v * 100) / 100);
  const QString unit = QString::fromStdString(r.unit);
  if (!unit.isEmpty()) text += (unit == "%" || unit == QStringLiteral("°") ? "" : " ") + unit;
  return text;
}

}  // namespace

PhotoCheckWindow::PhotoCheckWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Photo check"));
  auto* layout = new QVBoxLayout(this);
  Heading = new QLabel(this);
  Heading->setWordWrap(true);
  Table = new QTableWidget(0, 6, this);
  Table->setHorizontalHeaderLabels({QStringLiteral("Result"), QStringLiteral("Check"), QStringLiteral("Value"),
                                    QStringLiteral("Requirement"), QStringLiteral("Advice"), QStringLiteral("Fix")});
  Table->verticalHeader()->hide();
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setAccessibleName(QStringLiteral("Photo check results"));
  layout->addWidget(Heading);
  layout->addWidget(Table);
  resize(1000, 620);
}

void PhotoCheckWindow::Show(const vision::PhotoReport& report, const QString& templateName,
                            const vision::PhotoRules& rules) {
  const QString source = rules.source.empty()
                             ? QStringLiteral("ICAO's general rules, as the template states none of its own")
                             : QStringLiteral("its rules from %1; ICAO's general rules where it states none")
                                   .arg(QString::fromStdString(rules.source));
  QStringList own;
  if (rules.glassesForbidden) own << QStringLiteral("no glasses");
  if (rules.smileAllowed) own << QStringLiteral("a natural smile allowed");
  if (rules.headCoverForbidden) own << QStringLiteral("no head cover, not even a religious one");
  if (rules.backgroundEditRefused) own << QStringLiteral("a replaced background is refused");
  // All four texts go in through one arg call, so a template name that itself contains %1 is not
  // filled in again.
  Heading->setText(QStringLiteral("%1. Checked against the rules of the template \"%2\" (%3)%4. This says how "
                                  "the photo did against these rules; it does not say whether an authority accepts it.")
                       .arg(vision::SummaryLine(report), templateName, source,
                            own.isEmpty() ? QString() : QStringLiteral("; this document asks: ") + own.join(QStringLiteral(", "))));
  // The table is reused between reports: rows beyond the new count go, the others are overwritten
  // below.
  Table->setRowCount(int(report.checks.size()));
  int row = 0;
  for (const vision::CheckResult& r : report.checks) {
    const QStringList cells = {VerdictMark(r.verdict), QString::fromStdString(vision::CheckName(r.id)), ValueText(r),
                               QString::fromStdString(r.requirement), QString::fromStdString(r.advice)};
    // The table owns its items, and setItem deletes the one it replaces.
    for (int c = 0; c < cells.size(); ++c) Table->setItem(row, c, new QTableWidgetItem(cells[c]));
    Table->item(row, 1)->setToolTip(QString::fromStdString(r.id));  // the id `check --json` gives
    // A button left from the previous report would otherwise stay beside a row that now passes.
    Table->removeCellWidget(row, 5);
    const bool failing = r.verdict == vision::Verdict::Fail || r.verdict == vision::Verdict::Warn;
    // These must equal the check ids letter for letter; a row whose id is in neither list gets no
    // button.
    static const QStringList backgroundRows = {"background_plain", "background_colour", "background_shadow"};
    static const QStringList lightRows = {"exposure", "dynamic_range", "colour_cast"};
    const QString id = QString::fromStdString(r.id);
    QAction* fix = backgroundRows.contains(id) ? FixBackground : lightRows.contains(id) ? FixLight : nullptr;
    if (fix && failing) {
      auto* button = new QPushButton(fix->text(), Table);
      // Text, enabled state and tooltip are copied from the action now; a later change to the
      // action reaches the button only with the next Show.
      button->setEnabled(fix->isEnabled());
      button->setToolTip(fix->toolTip());
      connect(button, &QPushButton::clicked, fix, &QAction::trigger);
      Table->setCellWidget(row, 5, button);
    }
    ++row;
  }
  Table->resizeColumnsToContents();
  // Caps the Requirement column after the automatic sizing, so a long text that asks for 500
  // pixels gets 330 and leaves room for the advice.
  Table->setColumnWidth(3, std::min(Table->columnWidth(3), 330));
}

PhotoCheckPanel::PhotoCheckPanel(QWidget* owner, QStatusBar* bar, QMenu* menu) : QObject(owner), owner_(owner) {
  Summary = new QLabel(owner);
  Summary->setAccessibleName(QStringLiteral("Photo check summary"));
  Summary->setToolTip(QStringLiteral("Click to see every check"));
  Summary->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the panel watches its mouse events in eventFilter.
  Summary->installEventFilter(this);
  bar->addPermanentWidget(Summary);
  MenuItem = new QAction(QStringLiteral("Photo check..."), owner);
  menu->addSeparator();
  menu->addAction(MenuItem);
  connect(MenuItem, &QAction::triggered, this, &PhotoCheckPanel::OpenWindow);
}

// All runs are told to stop before the first join, so they wind down side by side instead of one
// after another. Each thread must be joined here, as destroying a joinable std::thread ends the
// program and the threads use this object.
PhotoCheckPanel::~PhotoCheckPanel() {
  for (auto& r : runs_) r->cancel = true;
  for (auto& r : runs_)
    if (r->thread.joinable()) r->thread.join();
}

bool PhotoCheckPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Summary && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenWindow();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void PhotoCheckPanel::Check(const QImage& picture, double dpi, const vision::PhotoRules& rules,
                            const QString& templateName) {
  sheet_ = false;
  templateName_ = templateName;
  rules_ = rules;
  for (auto& r : runs_) r->cancel = true;
  Summary->setText(QStringLiteral("Photo check: checking..."));
  auto run = std::make_unique<Run>();
  // The number rises before the thread starts, so answers of older runs are refused even when this
  // start fails.
  run->id = ++next_;
  const quint64 id = run->id;
  // The flag lives in a Run on the heap, so its address holds when runs_ grows; the Run is erased
  // only after its thread was joined.
  const std::atomic<bool>* cancel = &run->cancel;
  try {
    run->thread = std::thread([this, picture, dpi, rules, cancel, id] {
      vision::PhotoReport report;
      try {
        report = vision::CheckPhoto(picture, dpi, rules, std::nullopt, cancel);
      } catch (...) {
        // An exception leaving the thread function would end the program; the run answers with an
        // empty report instead.
        report = {};
      }
      // This object outlives the thread (its destructor joins), so posting to it is safe.
      QMetaObject::invokeMethod(this, [this, id, report] { Answer(id, report); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    Summary->setText(QStringLiteral("Photo check: not run"));
    return;
  }
  // Answer is queued to the panel's thread, so with Check called on that thread the run is listed
  // before its answer is handled.
  runs_.push_back(std::move(run));
}

// Cleans up first and judges the answer afterwards, so outdated runs are removed too. With runs 1
// and 2 started, next_ is 2: the answer of 1 only joins and erases its thread, the answer of 2 is
// shown.
void PhotoCheckPanel::Answer(quint64 id, const vision::PhotoReport& report) {
  const auto done = std::find_if(runs_.begin(), runs_.end(), [id](const auto& r) { return r->id == id; });
  if (done != runs_.end()) {
    (*done)->thread.join();
    runs_.erase(done);
  }
  if (id != next_ || sheet_) return;  // a newer picture is being checked, or a sheet is shown
  report_ = report;
  Summary->setText(vision::SummaryLine(report));
  if (Window && Window->isVisible()) Window->Show(report_, templateName_, rules_);
  emit Checked();
}

void PhotoCheckPanel::SheetShown() {
  // The last run's number still equals next_, so this flag is what keeps its late answer from
  // replacing the sheet text. The next Check clears it.
  sheet_ = true;
  for (auto& r : runs_) r->cancel = true;
  report_ = {};
  Summary->setText(QStringLiteral("Photo check: a sheet is not checked"));
  if (Window && Window->isVisible()) Window->Show(report_, templateName_, rules_);
}

void PhotoCheckPanel::SetFixes(QAction* background, QAction* light) {
  fixBackground_ = background;
  fixLight_ = light;
}

void PhotoCheckPanel::OpenWindow() {
  if (!Window) Window = new PhotoCheckWindow(owner_);
  // The actions must be set before Show, which builds the buttons from them. Those given to
  // SetFixes reach the window only here.
  Window->FixBackground = fixBackground_;
  Window->FixLight = fixLight_;
  Window->Show(report_, templateName_, rules_);
  Window->show();
  Window->raise();
}

}  // namespace kadrio

// ---------------------------------------------------------------- the result window's picture

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "photo/PhotoRules.h"
#include "settings/DocumentRules.h"
#include "settings/SettingsPath.h"

namespace kadrio {

void RecheckShownPicture(TForm2& form) {
  if (!form.Check || !Form1) return;
  // Any other kind of picture also cancels the checks still running.
  if (form.State.kind != PictureKind::SinglePhoto) {
    form.Check->SheetShown();
    return;
  }
  OnlineLimits online;
  try {
    online = Form1->CurrentOnlineLimits();
  } catch (const std::exception&) {
    // Unreadable fields: the file checks go without them; saving says what is wrong.
  }
  const QString name = Form1->Country->currentText();
  const vision::PhotoRules rules =
      photo::PhotoRulesFor(Form1->CurrentFrameTemplate(), online, ReadDocumentRules(TIniFile(SettingsFilePath()), name));
  const QImage& picture = form.Picture();
  const PictureDensity d = DensityOf(form.State, picture.width(), Form1->Cols->Value(), Form1->W->Value());
  // When DensityOf gives a reason, its dpi is not used and the check gets 0.
  form.Check->Check(picture, d.reason.isEmpty() ? d.dpi : 0, rules, name);
}

}  // namespace kadrio
