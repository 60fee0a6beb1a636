#include "cli/Head.h"

#include <cmath>

#include "cli/Arguments.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "vision/HeadFinder.h"

namespace kadrio::cli {

std::vector<SuggestedMarking> SuggestMarkings(const QImage& photo) {
  std::vector<SuggestedMarking> all;
  // The finder keeps its points inside the photo, so they fit in int32.
  for (const vision::HeadSuggestion& h : vision::FindHeads(photo))
    all.push_back(SuggestedMarking{static_cast<int32_t>(std::lround(h.crownX)),
                                   static_cast<int32_t>(std::lround(h.crownY)),
                                   static_cast<int32_t>(std::lround(h.chinY)), h.facesFound});
  return all;
}

std::optional<SuggestedMarking> SuggestMarking(const QImage& photo) {
  std::vector<SuggestedMarking> all = SuggestMarkings(photo);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::string FacesFoundText(int count) {
  if (count < 2) return {};
  return std::to_string(count) + " faces found: the largest is marked.";
}

std::string NoFaceMessage() {
  return "No face found: drag from the top of the head down to the chin in the main window, or give "
         "photo --crown X,Y and --chin Y.";
}

int RunHead(const QStringList& args, const Streams& io) {
  if (args.isEmpty()) throw UsageError("head needs at least one photo");
  int status = 0;
  for (const QString& path : args) {
    const std::string name = path.toStdString();
    try {
      const QImage photo = PictureRegistry::Instance().LoadFromFile(path);
      const std::vector<SuggestedMarking> all = SuggestMarkings(photo);
      if (all.empty()) {
        io.err << name << ": " << NoFaceMessage() << "\n";
        status = 1;
        continue;
      }
      for (const SuggestedMarking& m : all)
        io.out << name << ": crown " << m.crownX << "," << m.crownY << " chin " << m.chinY << "\n";
      io.out.flush();
      if (all.size() > 1) io.err << name << ": " << FacesFoundText(int(all.size())) << "\n";
    } catch (const std::exception& e) {
      io.err << name << ": " << MessageOf(e) << "\n";
      status = 1;
    }
  }
  io.out.flush();
  return status;
}

}  // namespace kadrio::cli
