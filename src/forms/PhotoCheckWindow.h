#pragma once
// The photo check in the result window: the check runs on a worker thread after every change
// of the picture shown; the status bar sums it up; a click on the summary, or the menu item
// "Photo check...", opens a window listing every check.
#include <QDialog>
#include <QLabel>
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "vision/PhotoCheck.h"

class QAction;
class QMenu;
class QStatusBar;
class QTableWidget;

namespace kadrio {

// "✔ pass", "! warn", "✘ fail", "– not checked": a mark that does not rely on colour alone.
QString VerdictMark(vision::Verdict verdict);

// The list of checks, one row each: mark and word, check, value, requirement, advice.
class PhotoCheckWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PhotoCheckWindow(QWidget* parent = nullptr);
  // The heading names where the rules come from (the template's Rules_Source, or ICAO's) and
  // the document's own rules; each row names its check as a person reads it, the id as a tooltip.
  void Show(const vision::PhotoReport& report, const QString& templateName, const vision::PhotoRules& rules = {});
  QTableWidget* Table;
  QLabel* Heading;
  // Offered in the column "Fix" beside a background row (background_plain, _colour, _shadow) or a
  // light row (exposure, dynamic_range, colour_cast) that does not pass; null offers none.
  QAction* FixBackground = nullptr;
  QAction* FixLight = nullptr;
};

class PhotoCheckPanel : public QObject {
  Q_OBJECT
 public:
  // Adds the summary to `bar` and "Photo check..." to `menu`.
  PhotoCheckPanel(QWidget* owner, QStatusBar* bar, QMenu* menu);
  ~PhotoCheckPanel() override;

  // Checks `picture` (printing at `dpi`) against the rules; a newer call drops an older answer.
  void Check(const QImage& picture, double dpi, const vision::PhotoRules& rules, const QString& templateName);
  // A sheet is not checked: the summary says so.
  void SheetShown();
  void OpenWindow();
  // The commands the window offers beside a failing background or light row.
  void SetFixes(QAction* background, QAction* light);

  QLabel* Summary;
  QAction* MenuItem;
  PhotoCheckWindow* Window = nullptr;
  const vision::PhotoReport& Report() const { return report_; }
  const vision::PhotoRules& Rules() const { return rules_; }

 signals:
  void Checked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Run {
    std::thread thread;
    std::atomic<bool> cancel{false};
    quint64 id = 0;
  };
  void Answer(quint64 id, const vision::PhotoReport& report);
  QWidget* owner_;
  std::vector<std::unique_ptr<Run>> runs_;
  quint64 next_ = 0;
  vision::PhotoReport report_;
  QString templateName_;
  vision::PhotoRules rules_;
  bool sheet_ = false;
  QAction* fixBackground_ = nullptr;
  QAction* fixLight_ = nullptr;
};

}  // namespace kadrio

namespace kadrio {
class TForm2;
// Checks the picture the result window shows against the main window's template (its
// fields, and the Background and Eye_Line keys of its section); a sheet is not checked.
void RecheckShownPicture(TForm2& form);
}  // namespace kadrio
