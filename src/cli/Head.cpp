/*
 * Finds the heads in each photo named and prints the crown point and chin row of each marking.
 * Photos are handled one by one: a failure or a photo without a face is reported on the error
 * stream and sets status 1, and the loop goes on.
 */
#include "cli/Head.h"

#include "cli/Arguments.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"
#include "photo/HeadMarking.h"

namespace kadrio::cli {

int RunHead(const QStringList& args, const Streams& io) {
  if (args.isEmpty()) throw UsageError("head needs at least one photo");
  int status = 0;
  for (const QString& path : args) {
    const std::string name = path.toStdString();
    try {
      const QImage photo = PictureRegistry::Instance().LoadFromFile(path);
      const std::vector<photo::SuggestedMarking> all = photo::SuggestMarkings(photo);
      if (all.empty()) {
        io.err << name << ": " << photo::NoFaceMessage() << "\n";
        status = 1;
        continue;
      }
      for (const photo::SuggestedMarking& m : all)
        io.out << name << ": crown " << m.crownX << "," << m.crownY << " chin " << m.chinY << "\n";
      // Flushed so that the markings appear before the count when both streams share a terminal.
      io.out.flush();
      if (all.size() > 1) io.err << name << ": " << photo::FacesFoundText(int(all.size())) << "\n";
    } catch (const std::exception& e) {
      io.err << name << ": " << MessageOf(e) << "\n";
      status = 1;
    }
  }
  io.out.flush();
  return status;
}

}  // namespace kadrio::cli
