#include "event_sink.h"

namespace journal {

const QList<EventKind>& allEventKinds() {
    static const QList<EventKind> kinds = {
        EventKind::CallShown,      EventKind::CallAnswered,
        EventKind::CallMissed,     EventKind::AlarmShown,
        EventKind::AlarmMissed,    EventKind::CallBack,
        EventKind::DispatcherCall, EventKind::RecordWritten,
        EventKind::RecordFailed,   EventKind::RecordWrittenLate,
        EventKind::LinkLost,       EventKind::LinkRestored,
        EventKind::SerialOpened,   EventKind::SerialBusy,
        EventKind::SerialInvalid,  EventKind::SerialClosed,
        EventKind::ReadStarted,    EventKind::ReadFinished,
        EventKind::AccessGranted,  EventKind::AccessRefused,
        EventKind::SettingSent,    EventKind::ConsoleSettingChanged,
        EventKind::RecordsViewed,  EventKind::RecordsPrinted,
        EventKind::RecordsDeleted, EventKind::Exported,
        EventKind::ConfigBackedUp, EventKind::ConfigRestored,
        EventKind::RoomStore,      EventKind::ExitRefused,
        EventKind::Exit};
    return kinds;
}

QString eventKindText(EventKind kind) {
    switch (kind) {
        case EventKind::CallShown:
            return QStringLiteral("来电显示");
        case EventKind::CallAnswered:
            return QStringLiteral("来电应答");
        case EventKind::CallMissed:
            return QStringLiteral("未接来电");
        case EventKind::RecordWritten:
            return QStringLiteral("话单写入");
        case EventKind::RecordFailed:
            return QStringLiteral("话单写入失败");
        case EventKind::RecordWrittenLate:
            return QStringLiteral("话单补写");
        case EventKind::LinkLost:
            return QStringLiteral("通信中断");
        case EventKind::LinkRestored:
            return QStringLiteral("通信恢复");
        case EventKind::SerialOpened:
            return QStringLiteral("串口打开");
        case EventKind::SerialBusy:
            return QStringLiteral("串口忙");
        case EventKind::SerialInvalid:
            return QStringLiteral("串口无效");
        case EventKind::SerialClosed:
            return QStringLiteral("串口关闭");
        case EventKind::ReadStarted:
            return QStringLiteral("读数据开始");
        case EventKind::ReadFinished:
            return QStringLiteral("读数据完成");
        case EventKind::AccessGranted:
            return QStringLiteral("管理登录");
        case EventKind::AccessRefused:
            return QStringLiteral("管理登录被拒");
        case EventKind::SettingSent:
            return QStringLiteral("设置下发");
        case EventKind::ConsoleSettingChanged:
            return QStringLiteral("本机设置修改");
        case EventKind::RecordsViewed:
            return QStringLiteral("话单查看");
        case EventKind::RecordsPrinted:
            return QStringLiteral("话单打印");
        case EventKind::RecordsDeleted:
            return QStringLiteral("话单删除");
        case EventKind::ExitRefused:
            return QStringLiteral("退出被拒");
        case EventKind::Exit:
            return QStringLiteral("系统退出");
        case EventKind::AlarmShown:
            return QStringLiteral("报警来电");
        case EventKind::AlarmMissed:
            return QStringLiteral("报警未接");
        case EventKind::CallBack:
            return QStringLiteral("回拨");
        case EventKind::DispatcherCall:
            return QStringLiteral("调度呼叫");
        case EventKind::ConfigBackedUp:
            return QStringLiteral("配置备份");
        case EventKind::ConfigRestored:
            return QStringLiteral("配置恢复");
        case EventKind::Exported:
            return QStringLiteral("导出");
        case EventKind::RoomStore:
            return QStringLiteral("中心数据库");
    }
    return QStringLiteral("事件%1").arg(static_cast<int>(kind));
}

EventSink& noEvents() {
    static NoEvents sink;
    return sink;
}

}  // namespace journal
