#pragma once
// File names as the system holds them: bytes, which need not be valid UTF-8. A name read from
// a folder or the command line keeps each byte that is not part of a UTF-8 character as the
// code U+DC80 + (byte - 0x80) (a lone surrogate no real name holds), so it turns back into the
// same bytes and the file is found again.
#include <QByteArray>
#include <QString>

namespace kadrio {

QString PathFromNative(const QByteArray& native);
QByteArray NativeFromPath(const QString& path);

// Whether the name holds bytes that are not UTF-8.
bool HasForeignBytes(const QString& path);

// The name for people and reports: each byte that is not UTF-8 shown as U+FFFD.
QString DisplayPath(const QString& path);

}  // namespace kadrio
