#include "app/Startup.h"

#include "forms/HeadSuggestion.h"
#include "forms/Startup.h"
#include "platform/PictureRegistry.h"
#include "platform/widgets/Application.h"

namespace kadrio {

int RunProgram(int argc, char** argv) {
  // Every picture reader registers its extensions before any window exists.
  RegisterStandardReaders();
  // The head finder the main window runs after each load. None is linked yet: it finds nothing.
  ResetHeadFinder();
  TApplication app(argc, argv);
  TApplication::setApplicationName(QStringLiteral("Kadrio"));
  app.setQuitOnLastWindowClosed(false);  // closing the main window ends the program, nothing else
  CreateForms();
  OpenStartFiles(QCoreApplication::arguments().mid(1));
  const int code = app.exec();
  DestroyForms();
  return code;
}

}  // namespace kadrio
