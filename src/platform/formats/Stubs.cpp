#include "platform/formats/FormatSupport.h"
namespace kadrio::formats {
QImage ReadFax(const QByteArray&) { Fail("todo"); }
QImage ReadTga(const QByteArray&) { Fail("todo"); }
QImage ReadSgi(const QByteArray&) { Fail("todo"); }
QImage ReadPsd(const QByteArray&) { Fail("todo"); }
QImage ReadPsp(const QByteArray&) { Fail("todo"); }
QImage ReadAutodesk(const QByteArray&) { Fail("todo"); }
QImage ReadEmf(const QByteArray&) { Fail("todo"); }
QImage ReadWmf(const QByteArray& b) { return ReadWithMagick(b, "WMF", "Windows metafile"); }
QImage ReadEps(const QByteArray&) { Fail("todo"); }
}
