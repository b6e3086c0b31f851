#pragma once

// File names as the system holds them, bytes, carried in a QString without loss. Qt decodes a
// name that is not UTF-8 with replacement characters, and encodes it back to other bytes: a
// file "caf\xE9.kox" could be listed but never opened, and a name given on the command line
// would write a file of another name. Here a byte that is not part of valid UTF-8 becomes the
// lone surrogate U+DC80 + byte, which no valid name decodes to, and becomes that byte again on
// the way out. Every call of the system with a name goes through NativeName.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Files {

// The name's bytes: UTF-8, each carried byte as itself.
QByteArray NativeName(const QString &name);
// The name the system gave: UTF-8 decoded, each byte that is not part of valid UTF-8 carried.
QString NameFromNative(QByteArrayView bytes);
// The name for a person to read: each carried byte shown as the replacement character.
QString DisplayedName(const QString &name);
// The byte a character carries, or -1 when it is a character of its own.
int CarriedByte(QChar c);

} // namespace Files
