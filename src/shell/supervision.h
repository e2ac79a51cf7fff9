// The 500 ms supervision tick: status-bar values, call-display lines with their ring and alarm
// sounds, call records.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <deque>
#include <utility>

#include "call_recorder.h"
#include "link/switch_state.h"
#include "platform/sound_player.h"

namespace shell {

using switchlink::Rgb;

// What the status bar shows; the widget mirrors it and writes a control only when its value
// differs.
struct StatusBarModel {
    QString weekdayText = QStringLiteral("星期一");
    Rgb weekdayColour = 0x000000;
    QString clockText = QStringLiteral("2000年00月00日 00时00分");
    QString linkText = QStringLiteral("通信正常");
    Rgb linkColour = 0x00C000;
    Rgb circleFill = 0xFFFFFF;
    // Short red warning; empty when there is nothing to warn about.
    QString warningText;

    bool operator==(const StatusBarModel&) const = default;
};

inline const QString kLinkNormalText = QStringLiteral("通信正常");
inline const QString kLinkLostText = QStringLiteral("通信中断");
inline const QString kRecordWriteFailedText = QStringLiteral("话单写入失败");
inline const QString kFilesNotWritableText = QStringLiteral("数据文件无法写入");
// Shown in red while an alarm line is on the call display.
inline const QString kAlarmShownText = QStringLiteral("报警");
inline const QString kNameFileDamagedText = QStringLiteral("tamsor.dat 已损坏，名称可能不对");
inline const QString kSettingsFileDamagedText = QStringLiteral("jianhao.dat 已损坏，设置可能不对");
inline const QString kInstallFileDamagedText =
    QStringLiteral("console.ini 已损坏，安装设置可能不对");
inline const QString kRecordFileReplacedText = QStringLiteral("话单文件已被替换，话单写入新文件");
inline const QString kRecordFileTornText =
    QStringLiteral("话单文件末尾不完整，已保留，新话单接在其后");
// "已补写上次退出时保存的话单n条"
inline QString recoveredRecordsText(int count) {
    return QStringLiteral("已补写上次退出时保存的话单%1条").arg(count);
}
// huadan.pending held more than whole records; it was kept aside as huadan.pending.damaged-<time>.
inline const QString kDamagedPendingRecordsText =
    QStringLiteral("上次退出时保存的话单有无法识别的内容，原文件已另存");
inline const QString kReceiveOverrunText = QStringLiteral("接收数据过多，已丢弃最早的部分");
// Standing while sounds cannot be heard; the first time it comes, a notice says why.
inline const QString kSoundFailedText = QStringLiteral("声音无法播放");
// console.ini asks for a text size this screen cannot show whole: "文字大小200%在此屏幕上放不下，改用125%".
inline QString textSizeTooLargeText(int wanted, int used) {
    return QStringLiteral("文字大小%1%在此屏幕上放不下，改用%2%").arg(wanted).arg(used);
}
// The alarm word while the alarm cannot sound: the worst case, said first.
inline const QString kAlarmSilentText = QStringLiteral("报警（无声）");
constexpr Rgb kLinkNormalColour = 0x00C000;
constexpr Rgb kLinkLostColour = 0xFF0000;
constexpr Rgb kSundayColour = 0xFF0000;
constexpr Rgb kSaturdayColour = 0x4DFB67;
constexpr Rgb kWeekdayColour = 0x000000;
constexpr Rgb kCircleIdle = 0xFFFFFF;
constexpr Rgb kCircleRead = 0x00FF00;
constexpr Rgb kCircleUnread = 0xFF8000;
constexpr Rgb kWarningColour = 0xFF0000;

// Ticks without a heartbeat after which the link counts as lost.
constexpr int kHeartbeatTicksAllowed = 6;
constexpr int kHeartbeatAgeLimit = 100;

class Supervision {
  public:
    Supervision(switchlink::SwitchState& state, platform::SoundPlayer& sound,
                CallRecorder& recorder)
        : state_(state), sound_(sound), recorder_(recorder) {}

    // One tick at the given time: clock, call display and sounds, link indicator, call records.
    void tick(const QDateTime& now);

    const StatusBarModel& model() const { return model_; }
    // A warning shown while no call record is waiting (for example that the data files cannot be
    // written); a waiting call record's warning takes precedence.
    void setStandingWarning(const QString& text);

    // A standing red message under its own id (for example a damaged file or an unusable
    // journal); an empty text takes it away. Several conditions show side by side, oldest first.
    void setCondition(const QString& id, const QString& text);
    // A message said once: shown for kNoticeSeconds from the first tick that shows it, then gone.
    // The same text already waiting or showing is not queued again.
    void notifyOnce(const QString& text);
    void notifyOnce(const QString& text, const QDateTime& now);
    static constexpr int kNoticeSeconds = 30;
    static constexpr int kNoticeQueueLimit = 16;

    static QString weekdayText(const QDate& date);
    static Rgb weekdayColour(const QDate& date);
    static QString clockText(const QDateTime& now);
    static QString ringFile(int ringNo);
    static inline const QString kAlarmFile = QStringLiteral("alm.wav");
    // An alarm line (red) is among the visible call-display lines.
    bool alarmShown() const;

  private:
    void updateClock(const QDateTime& now);
    void fillCallLines();
    void chooseSound();
    void removeAnsweredLines();
    void updateLink();
    void updateRecords(const QDateTime& now);
    void updateWarning(const QDateTime& now);
    void showAlarm();
    void watchSound(const QDateTime& now);
    QString conditionsText() const;

    switchlink::SwitchState& state_;
    platform::SoundPlayer& sound_;
    CallRecorder& recorder_;
    StatusBarModel model_;
    // The minute the clock texts were made for, counted in minutes of Julian days; -1 before the
    // first tick.
    qint64 clockMinute_ = -1;
    QString standingWarning_;
    // The sound this tick last started, so that an alarm left looping with the ring off can end.
    QString playing_;
    QVector<std::pair<QString, QString>> conditions_;
    // The sound problem last reported, so that it is said once per occurrence.
    QString soundProblem_;
    struct Notice {
        QString text;
        QDateTime shownSince;  // invalid until a tick shows it
    };
    std::deque<Notice> notices_;
};

}  // namespace shell
