// Whether a typed port name can be stored and sent, and the message shown when it cannot.
#pragma once

#include <QString>

namespace ports {

enum class NameCheck { Ok, TooLong, NotInGbk, UnsendableCharacter };

// A name fits when it has at most five characters, all in GBK, and every double-byte character
// can travel in a name frame.
NameCheck checkName(const QString& name);
// Short text for the name editor's message line; empty for Ok.
QString nameCheckMessage(NameCheck check);

inline const QString kNameWriteFailedText = QStringLiteral("名称未能存盘，未发送");

}  // namespace ports
