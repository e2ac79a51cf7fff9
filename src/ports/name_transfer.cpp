#include "name_transfer.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

#include "link/frames.h"
#include "name_rules.h"
#include "store/csv_writer.h"
#include "store/gbk.h"

namespace ports {

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// Whether every byte is valid UTF-8, read in pieces so that no second copy of the file is made.
bool wholeFileIsUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    constexpr qsizetype kPiece = 64 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        (void)QString(utf8.decode(bytes.sliced(at, std::min(kPiece, bytes.size() - at))));
        if (utf8.hasError()) return false;
    }
    (void)QString(utf8.decode(QByteArrayView()));
    return !utf8.hasError();
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8.decode(bytes));
    return !utf8.hasError();
}

// One field in the file's encoding; nullopt when a GBK file's field does not read cleanly: bytes
// GBK has no character for, or a run that is UTF-8 (which GBK would show as other characters).
std::optional<QString> decodeField(QByteArrayView bytes, bool utf8File) {
    if (utf8File) return QString::fromUtf8(bytes);
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    if (isUtf8(bytes)) return std::nullopt;
    const QString text = store::decodeGbk(bytes.toByteArray());
    // Bytes GBK has no character for come out as the replacement character, or in the user-defined
    // area where a GBK decoder puts codes no standard assigns.
    const bool clean = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QChar::ReplacementCharacter || c.category() == QChar::Other_PrivateUse;
    });
    if (!clean) return std::nullopt;
    return text;
}

// Digits with nothing but spaces around them: " 60 " is port 60, "+61" and "6 1" are not ports.
std::optional<int> portField(const QString& field) {
    const QString digits = field.trimmed();
    if (digits.isEmpty() || digits.size() > 4 || field.contains(QLatin1Char('\t'))) return {};
    int value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Cuts CSV bytes into rows of byte fields and hands each to row() as it is found. Works on bytes
// because both encodings keep comma, quote and line ends as single bytes that never occur inside
// a character. False when a quoted field never ends.
bool forEachCsvRow(QByteArrayView text,
                   const std::function<void(const QList<QByteArray>& fields)>& row) {
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    bool fieldStarted = false;
    auto endField = [&] {
        fields << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        row(fields);
        fields.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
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
        if (c == '"' && !fieldStarted && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) return false;
    if (fieldStarted || !field.isEmpty() || !fields.isEmpty()) endRow();
    return true;
}

// Where the port (or the directory number standing for it) and the name are in each row.
struct Columns {
    qsizetype port = 0;
    qsizetype name = 2;
    // The key column holds directory numbers as the keys show them (8012, T-03), not ports.
    bool byNumber = false;
    qsizetype needed() const { return std::max(port, name) + 1; }
};

// Columns named by a heading row; nullopt when it names no key or no name. 端口 is the key when
// the heading has it; else 号码 is. Columns of other headings are not read.
std::optional<Columns> columnsOfHeading(const QStringList& heading) {
    const auto at = [&](const QString& word) {
        for (qsizetype i = 0; i < heading.size(); ++i)
            if (store::unguardedCell(heading[i].trimmed()) == word) return i;
        return qsizetype(-1);
    };
    const qsizetype port = at(QStringLiteral("端口"));
    const qsizetype number = at(QStringLiteral("号码"));
    const qsizetype name = at(QStringLiteral("名称"));
    if (name < 0 || (port < 0 && number < 0)) return std::nullopt;
    if (port >= 0) return Columns{port, name, false};
    return Columns{number, name, true};
}

// Whether every field is blank: a row of bare commas, as a spreadsheet leaves under its data.
bool blankRow(const QList<QByteArray>& fields) {
    return std::all_of(fields.cbegin(), fields.cend(),
                       [](const QByteArray& f) { return f.trimmed().isEmpty(); });
}

}  // namespace

QString portNamesCsv(const QVector<PortNameRow>& rows) {
    QString csv = store::csvLine(kNamesHeader.split(QLatin1Char(',')));
    for (const PortNameRow& r : rows)
        csv += store::csvLine({r.number, QString::number(r.port + 1), r.name, r.slotKind});
    return csv;
}

bool parseCsv(const QString& text, QVector<QStringList>& rows) {
    rows.clear();
    // UTF-8 keeps comma, quote and line ends as single bytes, so the byte cutter serves text too.
    return forEachCsvRow(text.toUtf8(), [&rows](const QList<QByteArray>& fields) {
        QStringList row;
        row.reserve(fields.size());
        for (const QByteArray& field : fields) row << QString::fromUtf8(field);
        rows << row;
    });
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
        case NameProblem::UnknownNumber:
            return QStringLiteral("没有这个号码");
        case NameProblem::DuplicateRow:
            return QStringLiteral("端口重复，此行不用");
        case NameProblem::BadRow:
            return QStringLiteral("不是端口,号码,名称的格式");
        case NameProblem::ControlCharacter:
            return QStringLiteral("含有控制字符");
        case NameProblem::BadEncoding:
            return QStringLiteral("文字编码与文件其他行不同，无法识别");
    }
    return {};
}

int ImportPreview::changeCount() const {
    int n = 0;
    for (const ImportRow& r : rows) n += r.changes() ? 1 : 0;
    return n;
}

int ImportPreview::refusedCount() const {
    int n = 0;
    for (const ImportRow& r : rows) n += r.applies() ? 0 : 1;
    return n;
}

ImportPreview previewNameImport(const QByteArray& fileBytes,
                                const std::function<QString(int port)>& currentName,
                                const QStringList& portNumbers) {
    // Directory number (as the keys show it, any case) to port.
    QHash<QString, int> portOfNumber;
    for (int port = 0; port < std::min<int>(kNamedPorts, portNumbers.size()); ++port) {
        const QString number = portNumbers[port].trimmed().toUpper();
        if (!number.isEmpty() && !portOfNumber.contains(number)) portOfNumber.insert(number, port);
    }
    ImportPreview preview;
    QByteArrayView body(fileBytes);
    if (body.startsWith(kByteOrderMark)) body = body.sliced(kByteOrderMark.size());
    if (body.trimmed().isEmpty()) {
        preview.status = ImportFileStatus::Empty;
        return preview;
    }
    if (body.contains('\0')) {
        preview.status = ImportFileStatus::NotCsv;
        return preview;
    }
    const bool utf8File = wholeFileIsUtf8(body);
    Columns columns;
    QSet<int> seen;
    int usable = 0;
    int index = 0;
    int shownRefused = 0;
    auto keep = [&](const ImportRow& row) {
        if (row.applies()) {
            preview.rows << row;
        } else if (shownRefused < ImportPreview::kShownRefusedRows) {
            preview.rows << row;
            ++shownRefused;
        } else {
            ++preview.moreRefusedRows;
        }
    };
    const bool closed = forEachCsvRow(body, [&](const QList<QByteArray>& raw) {
        const int rowIndex = index++;
        if (blankRow(raw)) return;  // a blank line, or a line of bare commas
        ImportRow row;
        row.line = rowIndex + 1;
        QStringList fields;
        bool decoded = true;
        for (const QByteArray& f : raw) {
            const auto text = decodeField(f, utf8File);
            decoded = decoded && text.has_value();
            fields << text.value_or(QString());
        }
        const std::optional<int> shownPort = portField(fields[0]);
        if (rowIndex == 0 && decoded && !shownPort) {  // the heading
            columns = columnsOfHeading(fields).value_or(Columns{});
            return;
        }
        // 0 when the row has no port or it is not a number: no port is 0.
        const QString key = fields.size() > columns.port
                                ? store::unguardedCell(fields[columns.port].trimmed())
                                : QString();
        const int port = columns.byNumber ? portOfNumber.value(key.toUpper(), -1) + 1
                                          : portField(key).value_or(0);
        const QString typed = fields.size() > columns.name
                                  ? store::unguardedCell(fields[columns.name].trimmed())
                                  : QString();
        if (!decoded) {
            row.problem = NameProblem::BadEncoding;
        } else if (fields.size() < columns.needed()) {
            row.problem = NameProblem::BadRow;
        } else if (port < 1 || port > kNamedPorts) {
            row.problem = columns.byNumber ? NameProblem::UnknownNumber : NameProblem::UnknownPort;
            row.newName = typed;
        } else {
            row.port = port - 1;
            row.oldName = currentName(row.port);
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
                    case NameCheck::ControlCharacter:
                        row.problem = NameProblem::ControlCharacter;
                        break;
                }
            }
        }
        if (row.problem != NameProblem::BadRow) ++usable;
        if (row.problem != NameProblem::None || row.changes()) keep(row);
    });
    // Text without a single row of port and name is some other file.
    if (!closed || (usable == 0 && (!preview.rows.isEmpty() || preview.moreRefusedRows > 0))) {
        preview.status = ImportFileStatus::NotCsv;
        preview.rows.clear();
        preview.moreRefusedRows = 0;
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
