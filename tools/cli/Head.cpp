/*
 * Turns the head finder's points into whole-pixel marks and prints them, one line per photo.
 * RunHead loads each path, hands the picture to SuggestMarking and writes the marks to io.out or
 * the reason for having none to io.err. One failed photo doesn't stop the later ones, but it makes
 * the returned status 1.
 */
#include "cli/Head.h"

#include <cmath>

#include "cli/Arguments.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "vision/HeadFinder.h"

namespace kadrio::cli {

std::optional<SuggestedMarking> SuggestMarking(const QImage& photo) {
  const auto found = vision::FindHead(photo);
  if (!found) return std::nullopt;
  // The finder keeps its points inside the photo, so they fit in int32.
  return SuggestedMarking{static_cast<int32_t>(std::lround(found->crownX)),
          static_cast<int32_t>(std::lround(found->crownY)),
          static_cast<int32_t>(std::lround(found->chinY))};
}

std::string NoFaceMessage() {
  return "No face found: drag from the top of the head down to the chin in the main window, or give "
         "photo --crown X,Y and --chin Y.";
}

int RunHead(const QStringList& args, const Streams& io) {
  // Thrown outside the loop's try, so it reaches the caller instead of becoming a per-photo
  // message.
  if (args.isEmpty()) throw UsageError("head needs at least one photo");
  int status = 0;
  for (const QString& path : args) {
    const std::string name = path.toStdString();
    try {
      const QImage photo = PictureRegistry::Instance().LoadFromFile(path);
      const auto m = SuggestMarking(photo);
      if (!m) {
        io.err << name << ": " << NoFaceMessage() << "\n";
        status = 1;
        continue;
      }
      io.out << name << ": crown " << m->crownX << "," << m->crownY << " chin " << m->chinY << "\n";
    } catch (const std::exception& e) {
      io.err << name << ": " << MessageOf(e) << "\n";
      status = 1;
    }
  }
  io.out.flush();
  return status;
}

}  // namespace kadrio::cli
