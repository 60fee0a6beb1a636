#include "app/Startup.h"

#include "forms/Startup.h"
#include "platform/PictureRegistry.h"
#include "platform/widgets/Application.h"

namespace kadrio {

int RunProgram(int argc, char** argv) {
  RegisterStandardReaders();
  TApplication app(argc, argv);
  CreateForms();
  return app.exec();
}

}  // namespace kadrio
