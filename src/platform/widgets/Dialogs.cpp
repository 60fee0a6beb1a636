/*
 * Message boxes, file dialogs and the printer dialog are reached through one shared table of
 * replaceable functions. Code takes the table from hooks() and calls or reassigns an entry;
 * ResetHooks() puts the Qt dialogs back. ShowError and ShowPlainMessage go through the same table,
 * so a replaced entry receives their messages too. ToQtFilter stands apart and only rewrites text:
 * it turns "description|patterns" pairs into a filter Qt understands.
 */
#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace kadrio::dialogs {
namespace {

Hooks DefaultHooks() {
  Hooks h;
  h.errorBox = [](const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
  };
  h.plainMessage = [](const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok);
    box.exec();
  };
  h.openPicture = [](QWidget* parent, const QString& filter, const QString& selectedFilter, const QString& lastFile) {
    // Qt writes the filter the user ends on through this pointer, so it needs a local copy; that
    // choice is dropped on return.
    QString selected = selectedFilter;
    return QFileDialog::getOpenFileName(parent, QString(), lastFile, filter, &selected);
  };
  h.savePicture = [](QWidget* parent, const QString& filter, const QString& defaultSuffix,
                      const QString& proposedPath) {
    QFileDialog dialog(parent, QString(), proposedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The caller asks before replacing, through confirmReplace, after adding the extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Cancelling gives an empty path, as openPicture does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
  h.confirmReplace = [](QWidget* parent, const QString& path) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter pressed without a choice answers No, so the existing file is kept.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  h.printerSetup = [](QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  return h;
}

}  // namespace

Hooks& hooks() {
  static Hooks instance = DefaultHooks();
  return instance;
}

void ResetHooks() { hooks() = DefaultHooks(); }

QString ToQtFilter(const QString& filter) {
  // Qt reads the patterns from the parentheses at the end of each description, separated by
  // blanks; the description keeps its words and only its pattern list is respelt.
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  // Parts are read in pairs, so a last description without patterns is dropped: "A|*.a|B" gives
  // one entry.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    // The last parenthesis is sought so that earlier ones stay: "Scans (old)
    // (*.bmp;*.png)|*.bmp;*.png" becomes "Scans (old) (*.bmp *.png)", while "Scans|*.bmp" becomes
    // "Scans (*.bmp)".
    const int open = description.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && description.endsWith(QLatin1Char(')')))
      description = description.left(open).trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    else
      description += QStringLiteral(" (") + patterns + QLatin1Char(')');
    entries << description;
  }
  return entries.join(QStringLiteral(";;"));
}

void ShowError(const QString& text) { hooks().errorBox(QApplication::applicationName(), text); }

void ShowPlainMessage(const QString& text) { hooks().plainMessage(text); }

}  // namespace kadrio::dialogs
