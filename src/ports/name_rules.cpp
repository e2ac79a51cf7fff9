#include "name_rules.h"

#include "link/frames.h"
#include "store/gbk.h"
#include "store/name_file.h"

namespace ports {

QString cutName(const QString& name) {
    return store::firstCharacters(name, store::NameFile::kMaxCharacters);
}

bool isCut(const QString& name) {
    return store::splitCharacters(name).size() > store::NameFile::kMaxCharacters;
}

NameCheck checkName(const QString& name) {
    switch (switchlink::textCells(cutName(name)).error) {
        case switchlink::TextCodingError::None:
            return NameCheck::Ok;
        case switchlink::TextCodingError::NotInGbk:
            return NameCheck::NotInGbk;
        case switchlink::TextCodingError::TrailByteBelow0x80:
            return NameCheck::UnsendableCharacter;
    }
    return NameCheck::NotInGbk;
}

QString nameCheckMessage(NameCheck check) {
    switch (check) {
        case NameCheck::Ok:
            return {};
        case NameCheck::NotInGbk:
            return QStringLiteral("名称含有不能存储的字符");
        case NameCheck::UnsendableCharacter:
            return QStringLiteral("名称含有不能发送的字符");
    }
    return {};
}

}  // namespace ports
