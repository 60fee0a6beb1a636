#pragma once
// A fresh set of the three windows for each test, with its own Settings file
// and every dialog answered by a recorder instead of shown.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TestSupport.h"
#include "forms/Startup.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "formats/PictureRegistry.h"
#include "settings/SettingsPath.h"
#include "vision/HeadFinder.h"

namespace kadrio::test {

class FormsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<DialogRecorder> dialogs;

  QString SettingsFile() const { return dir.filePath(QStringLiteral("kadrio.ini")); }

  // Writes the Settings file before the windows are created.
  void WriteSettings(const QByteArray& content) {
    QFile f(SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QByteArray ReadSettings() const {
    QFile f(SettingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetSettingsPathOverride(SettingsFile());
    RegisterStandardReaders();
    dialogs = std::make_unique<DialogRecorder>();
  }

  void StartProgram() {
    CreateForms();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  }

  void TearDown() override {
    if (Form1) DestroyForms();
    dialogs.reset();
    SetSettingsPathOverride(QString());
  }

  // Shows a photo as a successful load does, without going through a file.
  static void ShowPhoto(const QImage& photo, const QString& name = QStringLiteral("photo.jpg")) {
    Form1->Image1->SetPicture(photo);
    Form1->ImageFileName = name;
    Form1->Image2->hide();
  }

  static void Drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(w, button, Qt::NoModifier, from);
    QTest::mouseRelease(w, button, Qt::NoModifier, to);
  }

  // Shows the photo, drags from the crown to the chin the head finder finds, and captures with
  // Ctrl+R.
  static void CaptureFoundHead(const QImage& photo) {
    ShowPhoto(photo);
    const auto head = vision::FindHead(photo);
    ASSERT_TRUE(head);
    const TRect shown = Form1->Image1->DisplayedRect();
    const double scale = double(shown.Right - shown.Left) / photo.width();
    const QPoint crown(shown.Left + int(head->crownX * scale), shown.Top + int(head->crownY * scale));
    Drag(Form1->Image1, crown, QPoint(crown.x(), shown.Top + int(head->chinY * scale)));
    ASSERT_TRUE(Form1->Shape2->isVisible());
    QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Form2->isVisible());
  }

  static void CtrlKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers extra = Qt::NoModifier) {
    QTest::keyClick(w, key, Qt::ControlModifier | extra);
  }
};

// A photo with a distinct colour at every pixel, so any copy can be checked exactly.
inline QImage PatternPhoto(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb((x * 5) & 0xFF, (y * 3) & 0xFF, (x + y) & 0xFF);
  }
  return img;
}

}  // namespace kadrio::test
