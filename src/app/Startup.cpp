#include "app/Startup.h"

#include <iostream>

#include "app/CommandLine.h"
#include "forms/HeadSuggestion.h"
#include "forms/Startup.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Dialogs.h"
#include "settings/SettingsPath.h"

namespace kadrio {

namespace {

int Answer(const CommandLineAnswer& answer) {
  std::cout << answer.out << std::flush;
  std::cerr << answer.err << std::flush;
  return answer.exitCode;
}

QStringList ArgumentList(int argc, char** argv) {
  QStringList list;
  for (int i = 0; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
  return list;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  // --help and --version answer before any window system is opened, so they work without a display.
  const CommandLineAnswer early = AnswerInformationOptions(ArgumentList(argc, argv));
  if (early.answered) return Answer(early);
  // Every picture reader registers its extensions before any window exists.
  RegisterStandardReaders();
  // The head finder the main window runs after each load.
  HeadFinderHook() = vision::FindHead;
  TApplication app(argc, argv);
  TApplication::setApplicationName(QStringLiteral("Kadrio"));
  const StartFiles start = ReadStartFiles(QCoreApplication::arguments());
  if (start.refusal.answered) return Answer(start.refusal);
  // Running with no templates would look like a broken program: say why and stop.
  const QString settingsProblem = SettingsFileProblem();
  if (!settingsProblem.isEmpty()) {
    const QString text = QString::fromStdString(WithFullStop(settingsProblem.toStdString()));
    std::cerr << "kadrio: " << text.toStdString() << "\n";
    dialogs::ShowError(text);
    return 1;
  }
  app.setQuitOnLastWindowClosed(false);  // closing the main window ends the program, nothing else
  CreateForms();
  OpenStartFiles(start.files);
  const int code = app.exec();
  DestroyForms();
  return code;
}

}  // namespace kadrio
