/*
 * Builds one Qt application and one scratch folder per process, each on first call.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>

namespace kadrio::fuzz {

void InitQt() {
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QGuiApplication keeps references to argc and argv after this lambda returns.
    static int argc = 1;
    static char name[] = "kadrio_fuzz";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

QString ScratchDir() {
  // Qt replaces the XXXXXX, so parallel processes get separate folders.
  static QTemporaryDir* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kadrio_fuzz_XXXXXX"));
  return dir->path();
}

}  // namespace kadrio::fuzz
