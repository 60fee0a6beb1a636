/*
 * Passes Windows metafile bytes to ReadWithMagick with the coder name fixed here.
 */
#include "platform/formats/FormatSupport.h"
namespace kadrio::formats {
QImage ReadFax(const QByteArray&) { Fail("todo"); }
QImage ReadEmf(const QByteArray&) { Fail("todo"); }
QImage ReadWmf(const QByteArray& b) { return ReadWithMagick(b, "WMF", "Windows metafile"); }
QImage ReadEps(const QByteArray&) { Fail("todo"); }
}
