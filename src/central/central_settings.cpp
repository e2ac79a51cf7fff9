#include "central_settings.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "store/install_settings.h"

namespace central {

namespace {

// Options handed to the client library; anything else in the url is refused.
const QStringList kPassedOptions = {
    QStringLiteral("sslmode"),          QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"),          QStringLiteral("sslkey"),
    QStringLiteral("sslcrl"),           QStringLiteral("connect_timeout"),
    QStringLiteral("target_session_attrs"), QStringLiteral("keepalives_idle"),
    QStringLiteral("keepalives_interval"), QStringLiteral("keepalives_count"),
    QStringLiteral("tcp_user_timeout")};
constexpr int kDefaultConnectTimeoutSeconds = 5;

// A connection idle 5 s is probed every 2 s, and dropped after 2 probes unanswered; data sent
// and not acknowledged for 9 s drops it too. Either way a cut shows within 10 s.
const QList<std::pair<QString, QString>> kNetworkLimits = {
    {QStringLiteral("keepalives"), QStringLiteral("1")},
    {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
    {QStringLiteral("keepalives_interval"), QStringLiteral("2")},
    {QStringLiteral("keepalives_count"), QStringLiteral("2")},
    {QStringLiteral("tcp_user_timeout"), QStringLiteral("9000")}};

const QStringList kCentralKeys = {QStringLiteral("url"), QStringLiteral("console")};

// Values go into a "key=value;key=value" string: nothing that could end one or start another.
bool plainValue(const QString& value) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._/+-]+$"));
    return plain.match(value).hasMatch();
}

// A host name or address as libpq takes it in a list: no separators, quotes or spaces.
bool plainHost(const QString& host) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._:%-]+$"));
    return plain.match(host).hasMatch();
}

CentralSettings refused(const QString& why) {
    CentralSettings s;
    s.error = why;
    return s;
}

bool hasControlCharacters(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

}  // namespace

CentralSettings parseCentralUrl(const QString& text) {
    // scheme://[role[:password]@][host[:port][,host[:port]...]]/database[?options]; an empty
    // host (a socket directory given as host=/dir) is not a valid QUrl, so the url is taken apart
    // here.
    static const QRegularExpression form(QStringLiteral(
        "^postgres(?:ql)?://(?:([^:@/?]*)(?::([^@/?]*))?@)?([^/?]*)/([^?]*)(?:\\?(.*))?$"));
    static const QRegularExpression server(
        QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([^:\\[\\]]*))(?::(\\d{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return refused(QStringLiteral("url 应为 postgresql://角色@主机:端口/库"));
    auto decoded = [](const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); };
    if (!m.captured(2).isEmpty())
        return refused(QStringLiteral("url 中不得含密码，请用 ~/.pgpass"));
    CentralSettings s;
    s.enabled = true;
    s.user = decoded(m.captured(1));
    s.database = decoded(m.captured(4));
    if (s.database.isEmpty() || s.user.isEmpty())
        return refused(QStringLiteral("url 缺少角色或库名"));
    const QStringList servers = m.captured(3).split(u',');
    for (const QString& entry : servers) {
        const QRegularExpressionMatch h = server.match(entry);
        if (!h.hasMatch()) return refused(QStringLiteral("url 中的服务器无效：") + entry);
        const QString host = h.captured(1).isEmpty() ? decoded(h.captured(2)) : h.captured(1);
        const int port = h.captured(3).isEmpty() ? 5432 : h.captured(3).toInt();
        if (port < 1 || port > 65535) return refused(QStringLiteral("url 中的端口无效：") + entry);
        if (!host.isEmpty() && !plainHost(host))
            return refused(QStringLiteral("url 中的服务器无效：") + entry);
        s.hosts << host;
        s.ports << port;
    }
    if (s.hosts.size() > 1 && s.hosts.contains(QString()))
        return refused(QStringLiteral("url 中有空的服务器"));
    QStringList options;
    bool timeoutGiven = false;
    for (const auto& [key, value] : QUrlQuery(m.captured(5)).queryItems(QUrl::FullyDecoded)) {
        if (key == QStringLiteral("host")) {
            // A socket directory cannot stand in the url's host part.
            if (s.hosts.size() != 1 || hasControlCharacters(value) || value.contains(u','))
                return refused(QStringLiteral("url 选项值无效：host"));
            s.hosts = QStringList{value};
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
    const QString url =
        store::iniText(consoleIniPath, QStringLiteral("central/url")).trimmed();
    const QStringList keys = store::iniKeys(consoleIniPath, QStringLiteral("central"));
    if (url.isEmpty() && keys.isEmpty()) return {};
    CentralSettings s = url.isEmpty() ? refused(QStringLiteral("缺少 url"))
                                      : parseCentralUrl(url);
    s.keyboard = keyboardNo;
    s.console = store::iniText(consoleIniPath, QStringLiteral("central/console")).trimmed();
    if (s.console.isEmpty()) s.console = hostName + u'-' + QString::number(keyboardNo);
    // A misspelt key is the likelier fault than the missing one it stands for: named first.
    for (const QString& key : keys)
        if (!kCentralKeys.contains(key)) {
            s.error = QStringLiteral("不认识的键 %1（可用的键：url、console）").arg(key);
            break;
        }
    if (s.error.isEmpty() && hasControlCharacters(s.console))
        s.error = QStringLiteral("console 含控制字符");
    if (!s.error.isEmpty()) s.enabled = true;  // set but unusable: shown, never silently ignored
    return s;
}

QString connectionOptions(const CentralSettings& settings, const QString& applicationName) {
    QStringList options;
    if (!settings.connectOptions.isEmpty()) options << settings.connectOptions;
    for (const auto& [key, value] : kNetworkLimits)
        if (!settings.connectOptions.contains(key + u'=')) options << key + u'=' + value;
    if (settings.hosts.size() > 1) {
        QStringList ports;
        for (int port : settings.ports) ports << QString::number(port);
        options << QStringLiteral("port=") + ports.join(u',');
    }
    if (!applicationName.isEmpty()) options << QStringLiteral("application_name=") + applicationName;
    return options.join(u';');
}

QString consoleLabel(int keyboard) { return QStringLiteral("%1号台").arg(keyboard); }

}  // namespace central
