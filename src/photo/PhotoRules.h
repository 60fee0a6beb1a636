#pragma once
// What the photo check is told about a template: the frame, the head sizes, the online limits
// and the document's own rules, the same for the window's capture, `photo`, `check` and `batch`.
#include <QImage>
#include <QString>
#include <optional>
#include <string>

#include "imaging/FrameGeometry.h"
#include "output/OnlineLimits.h"
#include "photo/TemplateSettings.h"
#include "settings/DocumentRules.h"
#include "vision/PhotoCheck.h"

namespace kadrio::photo {

// The rules of a frame, its online limits and its document. An unknown Background reads as the
// general rules and adds a sentence to `notice` (with the document's own notice before it).
vision::PhotoRules PhotoRulesFor(const FrameTemplate& frame, const OnlineLimits& online, const DocumentRules& document,
                                 std::string* notice = nullptr);

// The template's rules as the photo check takes them.
vision::PhotoRules PhotoRulesOf(const TemplateSettings& s, std::string* notice = nullptr);

// The photo check of a picture at `dpi` (0 or less: unknown) against the template's rules;
// `enlargement` says how much its cut was enlarged, when known.
vision::PhotoReport CheckAgainst(const QImage& photo, double dpi, const TemplateSettings& s,
                                 const std::optional<vision::PhotoFile>& file = std::nullopt,
                                 double enlargement = 1);

}  // namespace kadrio::photo
