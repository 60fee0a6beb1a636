#include "platform/widgets/Dialogs.h"

#include <QApplication>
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
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
  };
  h.openPicture = [](QWidget* parent, const QString& filter, const QString& lastFile) {
    return QFileDialog::getOpenFileName(parent, QString(), lastFile, filter);
  };
  h.savePicture = [](QWidget* parent, const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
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

void ShowError(const QString& text) { hooks().errorBox(QApplication::applicationDisplayName(), text); }

void ShowPlainMessage(const QString& text) { hooks().plainMessage(text); }

}  // namespace kadrio::dialogs
