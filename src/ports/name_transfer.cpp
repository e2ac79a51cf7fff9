#include "name_transfer.h"

#include <QSet>
#include <QStringDecoder>

#include "link/frames.h"
#include "name_rules.h"
#include "store/gbk.h"

namespace ports {

namespace {

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// UTF-8 when the bytes are valid UTF-8 (a spreadsheet's own export), otherwise GBK, which
// spreadsheets on Chinese systems write by default.
QString decodeNamesFile(const QByteArray& bytes) {
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    return store::decodeGbk(body);
}

bool looksBinary(const QByteArray& bytes) { return bytes.contains('\0'); }

}  // namespace

QString portNamesCsv(const QVector<PortNameRow>& rows) {
    const QString end = QStringLiteral("\r\n");
    QString csv = kNamesHeader + end;
    for (const PortNameRow& r : rows)
        csv += QString::number(r.port + 1) + QLatin1Char(',') + csvField(r.number) +
               QLatin1Char(',') + csvField(r.name) + QLatin1Char(',') + csvField(r.slotKind) + end;
    return csv;
}

bool parseCsv(const QString& text, QVector<QStringList>& rows) {
    rows.clear();
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    auto endField = [&] {
        row << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        rows << row;
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) return false;
    if (fieldStarted || !field.isEmpty() || !row.isEmpty()) endRow();
    return true;
}

QString nameProblemText(NameProblem problem) {
    switch (problem) {
        case NameProblem::None:
            return {};
        case NameProblem::Cut:
            return QStringLiteral("超过5个字，截为前5个字");
        case NameProblem::NotInGbk:
            return QStringLiteral("含有不能存储的字符");
        case NameProblem::Unsendable:
            return QStringLiteral("含有不能发送的字符");
        case NameProblem::UnknownPort:
            return QStringLiteral("没有这个端口");
        case NameProblem::DuplicateRow:
            return QStringLiteral("端口重复，此行不用");
        case NameProblem::BadRow:
            return QStringLiteral("不是端口,号码,名称的格式");
    }
    return {};
}

int ImportPreview::changeCount() const {
    int n = 0;
    for (const ImportRow& r : rows) n += r.changes() ? 1 : 0;
    return n;
}

ImportPreview previewNameImport(const QByteArray& fileBytes,
                                const std::function<QString(int port)>& currentName) {
    ImportPreview preview;
    if (fileBytes.trimmed().isEmpty() || fileBytes == QByteArray("\xEF\xBB\xBF")) {
        preview.status = ImportFileStatus::Empty;
        return preview;
    }
    QVector<QStringList> rows;
    if (looksBinary(fileBytes) || !parseCsv(decodeNamesFile(fileBytes), rows)) {
        preview.status = ImportFileStatus::NotCsv;
        return preview;
    }
    QSet<int> seen;
    int usable = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& fields = rows[i];
        if (fields.size() == 1 && fields[0].trimmed().isEmpty()) continue;  // blank line
        bool numbered = false;
        const int shownPort = fields[0].trimmed().toInt(&numbered);
        if (i == 0 && !numbered) continue;  // the heading
        ImportRow row;
        row.line = i + 1;
        if (fields.size() < 3) {
            row.problem = NameProblem::BadRow;
        } else if (!numbered || shownPort < 1 || shownPort > kNamedPorts) {
            row.problem = NameProblem::UnknownPort;
            row.newName = fields[2].trimmed();
        } else {
            row.port = shownPort - 1;
            row.oldName = currentName(row.port);
            const QString typed = fields[2].trimmed();
            row.newName = cutName(typed);
            if (seen.contains(row.port)) {
                row.problem = NameProblem::DuplicateRow;
            } else {
                seen.insert(row.port);
                switch (checkName(typed)) {
                    case NameCheck::Ok:
                        row.problem = isCut(typed) ? NameProblem::Cut : NameProblem::None;
                        break;
                    case NameCheck::NotInGbk:
                        row.problem = NameProblem::NotInGbk;
                        break;
                    case NameCheck::UnsendableCharacter:
                        row.problem = NameProblem::Unsendable;
                        break;
                }
            }
        }
        if (row.problem != NameProblem::BadRow) ++usable;
        if (row.problem != NameProblem::None || row.changes()) preview.rows << row;
    }
    // Text without a single row of three fields is some other file.
    if (usable == 0 && !preview.rows.isEmpty()) {
        preview.status = ImportFileStatus::NotCsv;
        preview.rows.clear();
    }
    return preview;
}

NameImportRun::NameImportRun(QVector<ImportRow> changes, store::NameFile& names,
                             switchlink::FrameLink& link, int keyboardNo)
    : names_(names), link_(link), keyboardNo_(keyboardNo) {
    for (const ImportRow& r : changes)
        if (r.changes()) changes_ << r;
    if (changes_.isEmpty()) state_ = State::Done;
}

bool NameImportRun::tick() {
    if (state_ != State::Running) return false;
    if (!link_.port().isOpen()) {
        state_ = State::LinkLost;
        return false;
    }
    const ImportRow& row = changes_[next_];
    if (names_.writeName(row.port, row.newName) != store::StoreStatus::Ok) {
        state_ = State::WriteFailed;
        return false;
    }
    link_.send(switchlink::nameFrame(keyboardNo_, row.port, row.newName));
    ++next_;
    if (next_ == changes_.size()) state_ = State::Done;
    return state_ == State::Running;
}

void NameImportRun::cancel() {
    if (state_ == State::Running) state_ = State::Cancelled;
}

QStringList NameImportRun::unsent() const {
    QStringList lines;
    for (int i = next_; i < changes_.size(); ++i)
        lines << QStringLiteral("端口%1 %2").arg(changes_[i].port + 1).arg(changes_[i].newName);
    return lines;
}

}  // namespace ports
