/*
 * Links the main window's chosen country to the photo library: its name selects the rules read
 * from the settings file, and those rules decide whether a capture may be repainted and in which
 * colour.
 */
#include "forms/BackgroundCommands.h"

#include "forms/Unit1.h"
#include "photo/PlainBackground.h"
#include "settings/DocumentRules.h"
#include "settings/IniFile.h"
#include "settings/SettingsPath.h"
#include "vision/BackgroundColour.h"

namespace kadrio {

photo::TemplateSettings WindowTemplate() {
  photo::TemplateSettings t;
  // Before the main window exists, callers get a default template with no name.
  if (!Form1) return t;
  t.name = Form1->Country->currentText();
  t.document = ReadDocumentRules(TIniFile(SettingsFilePath()), t.name);
  return t;
}

Rgb8 WindowPaintColour(const photo::TemplateSettings& t) {
  return vision::TemplatePaintColour(t.document.background.toStdString());
}

CaptureBackground BackgroundForCapture(QImage& capture, bool replace, const std::optional<QRect>& photoPart) {
  CaptureBackground done;
  if (!replace) return done;
  const photo::TemplateSettings t = WindowTemplate();
  if (const std::optional<std::string> refused = photo::BackgroundEditRefusal(t)) {
    done.notice = QString::fromStdString(*refused);
    return done;
  }
  // The status is set only once the repaint has returned, so a failure yields a notice alone.
  try {
    const Rgb8 colour = WindowPaintColour(t);
    photo::ReplaceBackground(capture, colour, t, photoPart);
    done.status = QString::fromStdString(photo::BackgroundText(colour));
  } catch (const std::exception& e) {
    done.notice = QString::fromUtf8(e.what());
  }
  return done;
}

}  // namespace kadrio
