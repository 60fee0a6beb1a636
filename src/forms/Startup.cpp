#include "forms/Startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"

// The resources are compiled into a static library; they must be registered by hand.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace kadrio {

void CreateForms() {
  InitResources();
  new TForm1();
  new TForm2();
  new TForm3();
  new TForm4();
  Form3->TakePanel(Form1->Panel1);
  Form1->Panel1->show();
  // Centred on the screen the first time it is shown.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    Form1->move(area.center() - QPoint(Form1->width() / 2, Form1->height() / 2));
    Form1->PlaceOnScreen(area);
  }
  Form1->show();
}

void OpenStartFiles(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    // A file manager may hand over a URL instead of a path.
    const QUrl url(argument);
    Form1->OpenAtStart(url.isLocalFile() ? url.toLocalFile() : argument);
    return;
  }
}

void DestroyForms() {
  delete Form4;
  delete Form3;
  delete Form2;
  delete Form1;
  Tiled = false;
}

}  // namespace kadrio
