// The Templates and Settings windows with the fonts the system has: no label's text is wider
// than its room, no two controls overlap. With KADRIO_SHOTS set to a folder, the windows are
// also saved there as pictures to look at.
#include "FormsFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "forms/Unit4.h"

using namespace kadrio;
using namespace kadrio::test;

namespace {

void SaveShot(QWidget* window, const char* name) {
  const QString folder = qEnvironmentVariable("KADRIO_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  window->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// The room a text needs in a widget of its kind.
int NeededWidth(const QWidget* w) {
  const QFontMetrics fm(w->font());
  if (const auto* l = qobject_cast<const QLabel*>(w)) return fm.horizontalAdvance(l->text());
  // A button's text with a few pixels of its frame on each side.
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return fm.horizontalAdvance(b->text()) + 8;
  return 0;
}

// Controls directly inside `parent` (labels, buttons, fields, boxes): none clipped, none overlapping.
void ExpectLaidOutCleanly(QWidget* parent) {
  QList<QWidget*> controls;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isVisibleTo(parent) || w->isWindow()) continue;
    controls << w;
  }
  for (QWidget* w : controls) {
    const int need = NeededWidth(w);
    EXPECT_LE(need, w->width()) << w->metaObject()->className() << " \"" << w->property("text").toString().toStdString()
                                << "\" needs " << need << " has " << w->width();
    EXPECT_TRUE(parent->rect().contains(w->geometry())) << w->property("text").toString().toStdString();
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
      EXPECT_GE(l->height(), QFontMetrics(l->font()).height()) << l->text().toStdString();
    }
  }
  for (int i = 0; i < controls.size(); ++i)
    for (int j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
          << controls[i]->metaObject()->className() << " \"" << controls[i]->property("text").toString().toStdString()
          << "\" overlaps " << controls[j]->metaObject()->className() << " \""
          << controls[j]->property("text").toString().toStdString() << "\"";
}

}  // namespace

class Layout : public FormsTest {
 protected:
  // With the shipped Settings file, as a first start shows the windows.
  void SetUp() override {
    FormsTest::SetUp();
    QFile shipped(QStringLiteral(KADRIO_RESOURCES "/kadrio.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    WriteSettings(shipped.readAll());
    StartProgram();
  }
};

TEST_F(Layout, TemplatesWindowClipsNoText) {
  Form1->emplates1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form3));
  ExpectLaidOutCleanly(Form1->Settings);
  EXPECT_TRUE(Form1->Panel1->rect().contains(Form1->Settings->geometry()));
  // The group box's caption fits it.
  EXPECT_LE(QFontMetrics(Form1->Settings->font()).horizontalAdvance(Form1->Settings->title()) + 16,
            Form1->Settings->width());
  // The note shows three lines.
  const QFontMetrics fm(Form1->Additional->font());
  EXPECT_GE(Form1->Additional->viewport()->height(), 3 * fm.lineSpacing());
  SaveShot(Form3, "templates.png");
}

TEST_F(Layout, SettingsWindowClipsNoText) {
  Form1->Settings1->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4));
  for (QWidget* w : Form4->findChildren<QWidget*>()) {
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
      EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
      EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
    }
  }
  SaveShot(Form4, "settings.png");
}
