#pragma once
// Helpers shared by the tests: dialog answers recorded instead of shown, test data paths.
#include <QString>
#include <QStringList>
#include <deque>
#include <string>

#include "platform/widgets/Dialogs.h"

namespace kadrio::test {

inline QString DataPath(const QString& name) { return QStringLiteral(KADRIO_TEST_DATA "/") + name; }
inline QString SharedPath(const QString& name) { return QStringLiteral(KADRIO_SHARED_DIR "/") + name; }

// Installs hooks that record every box and answer file dialogs from queues.
// Restores the real hooks when it goes out of scope.
struct DialogRecorder {
  QStringList errors;         // "caption|text"
  QStringList plainMessages;
  std::deque<QString> openAnswers;  // empty string = cancel
  std::deque<QString> saveAnswers;
  QString lastOpenFilter, lastOpenSelected, lastSaveFilter, lastSaveSuffix, lastSaveProposal;
  // The questions before replacing a file (their paths) and the answers given, in order;
  // with no answer queued the file is replaced.
  QStringList replaceQuestions;
  std::deque<bool> replaceAnswers;

  DialogRecorder() {
    auto& h = dialogs::hooks();
    h.errorBox = [this](const QString& caption, const QString& text) { errors << caption + "|" + text; };
    h.plainMessage = [this](const QString& text) { plainMessages << text; };
    h.openPicture = [this](QWidget*, const QString& filter, const QString& selected, const QString&) {
      lastOpenFilter = filter;
      lastOpenSelected = selected;
      if (openAnswers.empty()) return QString();
      QString a = openAnswers.front();
      openAnswers.pop_front();
      return a;
    };
    h.savePicture = [this](QWidget*, const QString& filter, const QString& suffix, const QString& proposal) {
      lastSaveFilter = filter;
      lastSaveSuffix = suffix;
      lastSaveProposal = proposal;
      if (saveAnswers.empty()) return QString();
      QString a = saveAnswers.front();
      saveAnswers.pop_front();
      return a;
    };
    h.confirmReplace = [this](QWidget*, const QString& path) {
      replaceQuestions << path;
      if (replaceAnswers.empty()) return true;
      const bool a = replaceAnswers.front();
      replaceAnswers.pop_front();
      return a;
    };
    h.printerSetup = [](QPrinter&, QWidget*) { return false; };
  }
  ~DialogRecorder() { dialogs::ResetHooks(); }
  DialogRecorder(const DialogRecorder&) = delete;
  DialogRecorder& operator=(const DialogRecorder&) = delete;
};

}  // namespace kadrio::test
