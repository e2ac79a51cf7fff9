// Port names through a spreadsheet: the CSV of all ports, the preview of an edited file, and the
// paced run that stores and sends the changed names.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "link/frame_link.h"
#include "store/name_file.h"

namespace ports {

constexpr int kNamedPorts = 448;

struct PortNameRow {
    int port = 0;    // 0..447; the file shows port + 1, as every screen and export counts
    QString number;  // as the keys show it
    QString name;
    QString slotKind;  // the grid's column header word: 用户, 环路, DT, EM, ---
};

// The directory number leads, as in every export. Files written before it did start with 端口;
// the import finds the columns by their headings, so both read alike.
inline const QString kNamesHeader = QStringLiteral("号码,端口,名称,槽位类型");

// The CSV text of the rows under kNamesHeader, lines ended by CR LF (no byte-order mark), cells
// guarded against formulas by the one CSV writer.
QString portNamesCsv(const QVector<PortNameRow>& rows);

// RFC 4180 fields: quoted fields may hold commas, quotes ("") and line breaks. False when a
// quoted field never ends.
bool parseCsv(const QString& text, QVector<QStringList>& rows);

enum class NameProblem {
    None,
    Cut,               // stored as its first five characters
    NotInGbk,          // refused
    Unsendable,        // refused: a character no name frame can carry
    UnknownPort,       // refused: no port 1..448 (digits, spaces around them) in the port field
    DuplicateRow,      // refused: a later row for a port already named above
    BadRow,            // refused: too few fields
    ControlCharacter,  // refused: line feed, escape and the like
    BadEncoding,       // refused: the row is not in the file's encoding (a UTF-8 row in a GBK file)
    UnknownNumber,     // refused: no port shows this directory number (a file keyed by 号码)
};

// Short Chinese text of a problem for the preview; empty for None.
QString nameProblemText(NameProblem problem);

struct ImportRow {
    int line = 0;   // 1-based line of the file
    int port = -1;  // 0..447 when known
    QString oldName;
    QString newName;  // as it will be stored (cut to five)
    NameProblem problem = NameProblem::None;
    bool applies() const { return problem == NameProblem::None || problem == NameProblem::Cut; }
    bool changes() const { return applies() && newName != oldName; }
};

enum class ImportFileStatus { Ok, Empty, NotCsv };

struct ImportPreview {
    // Refused rows listed at most; a hostile file of half a million bad lines is counted instead.
    static constexpr int kShownRefusedRows = 300;

    ImportFileStatus status = ImportFileStatus::Ok;
    // Rows that change a name or have a problem, in file order; unchanged good rows are left out,
    // and refused rows past the first kShownRefusedRows are only counted.
    QVector<ImportRow> rows;
    int moreRefusedRows = 0;
    int changeCount() const;
    int refusedCount() const;
};

// Reads a names file in one encoding for the whole file: UTF-8 (byte-order mark optional) when
// every byte of it is valid UTF-8, else GBK; a row that does not read cleanly in GBK, or reads
// as UTF-8 instead, is refused rather than shown garbled. A first row whose first field is not a
// number is the heading: its 端口 (else its 号码, a directory number as the keys show it, looked
// up in portNumbers, the number of each port) and 名称 give the columns (端口,号码,名称 without
// one); other columns are not read. Rows of blank fields are skipped like blank lines. The
// apostrophe an export puts before a formula-like name is taken off again. Memory stays near the
// file's size: rows are looked at one at a time.
ImportPreview previewNameImport(const QByteArray& fileBytes,
                                const std::function<QString(int port)>& currentName,
                                const QStringList& portNumbers = {});

// Stores and sends the changes one port per tick, so that the 2400-baud line and the switch keep
// up. A port counts as done only once its name is both stored and sent: a stop (cancel, lost
// line, unwritable file) leaves every port either done or untouched.
class NameImportRun {
  public:
    // A name frame is 17 bytes, about 71 ms at 2400 baud; the rest of each step leaves the line
    // free for the keyboard's own frames.
    static constexpr int kStepMs = 150;

    enum class State { Running, Done, Cancelled, LinkLost, WriteFailed };

    NameImportRun(QVector<ImportRow> changes, store::NameFile& names, switchlink::FrameLink& link,
                  int keyboardNo);

    // One step: stores and sends the next name. Returns false once the run has ended.
    bool tick();
    void cancel();

    State state() const { return state_; }
    int sentCount() const { return next_; }
    int total() const { return static_cast<int>(changes_.size()); }
    const QVector<ImportRow>& changes() const { return changes_; }
    // The ports not stored nor sent, as "端口n 名称" lines.
    QStringList unsent() const;

  private:
    QVector<ImportRow> changes_;
    store::NameFile& names_;
    switchlink::FrameLink& link_;
    int keyboardNo_ = 0;
    int next_ = 0;
    State state_ = State::Running;
};

}  // namespace ports
