// What the console says about itself (Qt's warnings, its start-up line, a failure at exit) goes to
// standard error, as it always did, and to the system journal, where an administrator still finds
// it once a kiosk session has thrown standard error away.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "platform/system_log.h"

namespace diagnostics {

// journalctl -t dispatch-console
inline constexpr char kJournalIdentifier[] = "dispatch-console";

// The syslog priority of a Qt message type, as Qt's own journal output maps them: debug 7,
// info 6, warning 4, critical 2, fatal 1.
int priorityOf(QtMsgType type);

// The text with every password in it masked: a url's "role:password@" and a "password=..."
// option (quoted or not), so that no log keeps one whatever a library put into its message.
QString withoutSecrets(const QString& text);

// The program's Qt message handler while it lives; the one before it comes back afterwards.
class MessageLog {
  public:
    // err is where standard error's copy goes (a test passes a file of its own).
    explicit MessageLog(platform::SystemLog& systemLog, std::FILE* err = stderr);
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void install();
    // One message, from any thread.
    void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

  private:
    platform::SystemLog& systemLog_;
    std::FILE* err_;
    QtMessageHandler previous_ = nullptr;
    bool installed_ = false;
};

}  // namespace diagnostics
