// Whether a typed port name can be stored and sent, and the message shown when it cannot.
#pragma once

#include <QString>

namespace ports {

enum class NameCheck { Ok, NotInGbk, UnsendableCharacter, ControlCharacter };

// A name longer than five characters is cut to its first five, both in the name file and in the
// name frame; the cut is not a refusal.
QString cutName(const QString& name);
bool isCut(const QString& name);
// Whether the cut name can be coded: no control characters (line feed, escape, ...), which the
// switch's display would act on, all characters in GBK, and every double-byte character able
// to travel in a name frame. Characters past the fifth are never stored, so they are not checked.
NameCheck checkName(const QString& name);
// Short text for the name editor's message line; empty for Ok.
QString nameCheckMessage(NameCheck check);

inline const QString kNameCutText = QStringLiteral("名称超过5个字，已截为前5个字");
inline const QString kNameWriteFailedText = QStringLiteral("名称未能存盘，未发送");

}  // namespace ports
