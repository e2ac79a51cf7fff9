#include "journald_log.h"

// The location fields name the console's code that raised a message, not this file.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <vector>

namespace platform {

void JournaldLog::write(const LogEntry& entry) {
    // Native fields rather than a syslog line: a message of several lines stays one entry, the
    // priority and identifier are fields journalctl filters on, and nothing is cut at a length.
    std::vector<QByteArray> fields;
    fields.reserve(7);
    fields.push_back("MESSAGE=" + entry.message.toUtf8());
    fields.push_back("PRIORITY=" + QByteArray::number(entry.priority));
    fields.push_back("SYSLOG_IDENTIFIER=" + identifier_);
    if (!entry.category.isEmpty()) fields.push_back("QT_CATEGORY=" + entry.category.toUtf8());
    if (entry.file) fields.push_back(QByteArray("CODE_FILE=") + entry.file);
    if (entry.file && entry.line > 0)
        fields.push_back("CODE_LINE=" + QByteArray::number(entry.line));
    if (entry.function) fields.push_back(QByteArray("CODE_FUNC=") + entry.function);
    std::vector<iovec> parts;
    parts.reserve(fields.size());
    for (QByteArray& field : fields)
        parts.push_back({field.data(), static_cast<size_t>(field.size())});
    // Without a journal (no systemd, a container) the send fails at once and the entry is lost;
    // standard error still has it.
    (void)sd_journal_sendv(parts.data(), static_cast<int>(parts.size()));
}

}  // namespace platform
