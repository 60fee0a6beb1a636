#pragma once
// Every modal window the program opens goes through these hooks, so tests can
// answer them without blocking. The defaults show the real Qt dialogs.
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace kadrio::dialogs {

struct Hooks {
  // Error icon, caption, message (already given its full stop).
  std::function<void(const QString& caption, const QString& text)> errorBox;
  // A plain box with an OK button.
  std::function<void(const QString& text)> plainMessage;
  // Returns the chosen path, or an empty string when cancelled. The dialog opens on the entry
  // `selectedFilter` of `filter` (both in Qt's form).
  std::function<QString(QWidget* parent, const QString& filter, const QString& selectedFilter, const QString& lastFile)>
      openPicture;
  // `proposedPath` is the file the dialog starts with (its folder and name).
  std::function<QString(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                        const QString& proposedPath)>
      savePicture;
  // Asked before an existing file is replaced; true replaces it.
  std::function<bool(QWidget* parent, const QString& path)> confirmReplace;
  // Returns false when cancelled; on true the printer is set up to print on.
  std::function<bool(QPrinter& printer, QWidget* parent)> printerSetup;
};

Hooks& hooks();
// Puts the real dialogs back.
void ResetHooks();

// Turns the "description|patterns|description|patterns" form of a file filter into Qt's
// "description (patterns);;..." form.
QString ToQtFilter(const QString& filter);

void ShowError(const QString& text);  // captioned with the application title
void ShowPlainMessage(const QString& text);

}  // namespace kadrio::dialogs
