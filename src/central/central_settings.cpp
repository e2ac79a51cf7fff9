#include "central_settings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace central {

namespace {

// Options handed to the client library; anything else in the url is refused.
const QStringList kPassedOptions = {QStringLiteral("sslmode"), QStringLiteral("sslrootcert"),
                                    QStringLiteral("sslcert"), QStringLiteral("sslkey"),
                                    QStringLiteral("sslcrl"),  QStringLiteral("connect_timeout")};
constexpr int kDefaultConnectTimeoutSeconds = 5;

// Values go into a "key=value;key=value" string: nothing that could end one or start another.
bool plainValue(const QString& value) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._/+-]+$"));
    return plain.match(value).hasMatch();
}

CentralSettings refused(const QString& why) {
    CentralSettings s;
    s.error = why;
    return s;
}

}  // namespace

CentralSettings parseCentralUrl(const QString& text) {
    // scheme://[role[:password]@][host][:port]/database[?options]; an empty host (a socket
    // directory given as host=/dir) is not a valid QUrl, so the url is taken apart here.
    static const QRegularExpression form(
        QStringLiteral("^postgres(?:ql)?://(?:([^:@/?]*)(?::([^@/?]*))?@)?([^/"
                       ":?]*)(?::(\\d{1,5}))?/([^?]*)(?:\\?(.*))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return refused(QStringLiteral("url 应为 postgresql://角色@主机:端口/库"));
    auto decoded = [](const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); };
    if (!m.captured(2).isEmpty())
        return refused(QStringLiteral("url 中不得含密码，请用 ~/.pgpass"));
    CentralSettings s;
    s.enabled = true;
    s.user = decoded(m.captured(1));
    s.host = decoded(m.captured(3));
    s.port = m.captured(4).isEmpty() ? 5432 : m.captured(4).toInt();
    s.database = decoded(m.captured(5));
    if (s.database.isEmpty() || s.user.isEmpty())
        return refused(QStringLiteral("url 缺少角色或库名"));
    QStringList options;
    bool timeoutGiven = false;
    for (const auto& [key, value] : QUrlQuery(m.captured(6)).queryItems(QUrl::FullyDecoded)) {
        if (key == QStringLiteral("host")) {
            // A socket directory cannot stand in the url's host part.
            s.host = value;
            continue;
        }
        if (!kPassedOptions.contains(key)) return refused(QStringLiteral("url 选项不支持：") + key);
        if (!plainValue(value)) return refused(QStringLiteral("url 选项值无效：") + key);
        timeoutGiven = timeoutGiven || key == QStringLiteral("connect_timeout");
        options << key + u'=' + value;
    }
    if (!timeoutGiven)
        options << QStringLiteral("connect_timeout=%1").arg(kDefaultConnectTimeoutSeconds);
    s.connectOptions = options.join(u';');
    return s;
}

CentralSettings readCentralSettings(const QString& consoleIniPath, int keyboardNo,
                                    const QString& hostName) {
    const QSettings ini(consoleIniPath, QSettings::IniFormat);
    const QString url = ini.value(QStringLiteral("central/url")).toString();
    if (url.trimmed().isEmpty()) return {};
    CentralSettings s = parseCentralUrl(url);
    s.keyboard = keyboardNo;
    s.console = ini.value(QStringLiteral("central/console")).toString().trimmed();
    if (s.console.isEmpty()) s.console = hostName + u'-' + QString::number(keyboardNo);
    if (!s.error.isEmpty()) s.enabled = true;  // set but unusable: shown, never silently ignored
    return s;
}

QString consoleLabel(int keyboard) { return QStringLiteral("%1号台").arg(keyboard); }

}  // namespace central
