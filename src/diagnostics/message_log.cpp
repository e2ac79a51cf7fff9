#include "message_log.h"

#include <QRegularExpression>
#include <atomic>

namespace diagnostics {

namespace {

// Qt's handler is a plain function: this is the one place it can find the log object, set while
// that object is installed.
std::atomic<MessageLog*> installedLog{nullptr};

void qtHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (MessageLog* log = installedLog.load()) log->handle(type, context, text);
}

}  // namespace

int priorityOf(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return 7;  // LOG_DEBUG
        case QtInfoMsg:
            return 6;  // LOG_INFO
        case QtWarningMsg:
            return 4;  // LOG_WARNING
        case QtCriticalMsg:
            return 2;  // LOG_CRIT
        case QtFatalMsg:
            return 1;  // LOG_ALERT
    }
    return 4;
}

QString withoutSecrets(const QString& text) {
    // scheme://role:password@host
    static const QRegularExpression urlPassword(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://[^/\\s:@]*:)[^@\\s/]*@"));
    // password=secret, password = 'se cret', PGPASSWORD=secret
    static const QRegularExpression option(
        QStringLiteral("(\\b(?:PG)?password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|[^\\s;&,]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(urlPassword, QStringLiteral("\\1***@"));
    masked.replace(option, QStringLiteral("\\1***"));
    return masked;
}

MessageLog::MessageLog(platform::SystemLog& systemLog, std::FILE* err)
    : systemLog_(systemLog), err_(err) {}

MessageLog::~MessageLog() {
    if (!installed_) return;
    qInstallMessageHandler(previous_);
    installedLog.store(nullptr);
}

void MessageLog::install() {
    if (installed_) return;
    installedLog.store(this);
    previous_ = qInstallMessageHandler(qtHandler);
    installed_ = true;
}

void MessageLog::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const QString masked = withoutSecrets(text);
    // Standard error as Qt writes it (QT_MESSAGE_PATTERN included), one write per message so
    // that lines of two threads do not mix.
    const QByteArray line = (qFormatLogMessage(type, context, masked) + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), err_);
    std::fflush(err_);
    platform::LogEntry entry;
    entry.priority = priorityOf(type);
    entry.message = masked;
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (category != QLatin1String("default")) entry.category = category;
    entry.file = context.file;
    entry.line = context.line;
    entry.function = context.function;
    systemLog_.write(entry);
}

}  // namespace diagnostics
