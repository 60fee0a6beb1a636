// One picture reader, reached through the registry by a fixed extension
// (KADRIO_FUZZ_EXTENSION). Any input must give a picture or kadrio::Error;
// anything else (a crash, a sanitizer report, a leak, a hang, an allocation
// past the fuzzer's memory limit) is a finding.
#include <QByteArray>
#include <QImage>
#include <cstdlib>
#include <exception>

#include "FuzzSupport.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kadrio::fuzz::InitQt();
  kadrio::RegisterStandardReaders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    const QImage image = kadrio::PictureRegistry::Instance().LoadFromBytes(KADRIO_FUZZ_EXTENSION, bytes);
    // The registry promises an opaque picture with pixels.
    if (image.isNull() || image.hasAlphaChannel() || image.width() <= 0 || image.height() <= 0) std::abort();
  } catch (const kadrio::Error&) {
  }
  return 0;
}
