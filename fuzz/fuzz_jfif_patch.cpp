// The JFIF density patch on arbitrary files: the file patch and the patch of
// the same bytes in memory must agree byte for byte, and the file must not
// change when there is no "JFIF\0" among its first 50 bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <cstdlib>

#include "FuzzSupport.h"
#include "output/JpegOutput.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kadrio::fuzz::InitQt();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int32_t x = in.ConsumeIntegral<int32_t>();
  const int32_t y = in.ConsumeIntegral<int32_t>();
  const std::string content = in.ConsumeRemainingBytesAsString();
  const QByteArray original(content.data(), qsizetype(content.size()));

  const QString path = kadrio::fuzz::ScratchDir() + QStringLiteral("/patched.jpg");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(original);
  }
  kadrio::PatchJfifDensity(path, x, y);
  QByteArray expected = original;
  const bool found = kadrio::PatchJfifDensityBytes(expected, x, y);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  const QByteArray actual = f.readAll();
  if (actual != expected) std::abort();
  if (!found && actual != original) std::abort();
  return 0;
}
