#pragma once
// What the windows need of the plain background and auto light: the template in use as the photo
// library reads it, whether its document refuses an edited background, and the background done at
// once by a capture with Replace_Background=1.
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

#include "imaging/Composite.h"
#include "photo/TemplateSettings.h"

namespace kadrio {

// The main window's template: its name, the Background and Background_Edit keys of its section.
photo::TemplateSettings WindowTemplate();

// The colour Plain background paints: the template's first colour, white when it names none.
Rgb8 WindowPaintColour(const photo::TemplateSettings& t);

// What a capture did with its background.
struct CaptureBackground {
  QString status;  // "Background: white" when the background was replaced; else empty
  QString notice;  // why it was not, when Replace_Background=1 asked for it; else empty
};

// With Replace_Background=1 (`replace`), sets the person of a fresh capture on the template's
// colour; `photoPart` is the part of the capture that shows the photo (the rest is room the photo
// lacked). A refusal or failure leaves the capture as it was and says why.
CaptureBackground BackgroundForCapture(QImage& capture, bool replace, const std::optional<QRect>& photoPart);

}  // namespace kadrio
