/*
 * Measures names against the name file's character limit and turns the coding errors of
 * switchlink::textCells into NameCheck values, which nameCheckMessage puts into words. checkName
 * judges the name as cut, so Ok does not mean that nothing was lost; a caller that wants to warn
 * of the cut asks isCut as well, as previewNameImport does.
 */
#include "name_rules.h"

#include <algorithm>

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
    const QString kept = cutName(name);
    // Tested before the coding, so a name with both faults is reported for its control character.
    if (std::any_of(kept.cbegin(), kept.cend(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return NameCheck::ControlCharacter;
    switch (switchlink::textCells(kept).error) {
        case switchlink::TextCodingError::None:
            return NameCheck::Ok;
        case switchlink::TextCodingError::NotInGbk:
            return NameCheck::NotInGbk;
        case switchlink::TextCodingError::TrailByteBelow0x80:
            return NameCheck::UnsendableCharacter;
    }
    // Reached just for an error value outside the cases above, which counts as a refusal.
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
        case NameCheck::ControlCharacter:
            return QStringLiteral("名称含有控制字符");
    }
    return {};
}

}  // namespace ports
