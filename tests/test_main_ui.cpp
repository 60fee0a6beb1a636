// Runs every test under one QApplication (offscreen when no platform is named),
// with the dialog hooks answered by default so nothing can block.
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdlib>

#include "platform/widgets/Application.h"
#include "platform/widgets/Dialogs.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QLocale::setDefault(QLocale::c());
  kadrio::TApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Kadrio"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
