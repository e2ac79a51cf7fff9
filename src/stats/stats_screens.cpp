/*
 * Hooks the statistics screen into the screen host through a builder that runs when the host asks
 * for the screen. The builder takes the widget from the statistics module or, when there is no
 * module, makes a plain one that shows the error. Either widget then gets the same close filter,
 * so both leave by one path: a close event that the host answers by switching screens.
 */
#include "stats_screens.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "shell/screen_keys.h"

namespace stats {

namespace {

const shell::FontSpec kScreenFont{shell::kSongTi, 10.5};

// Closing the screen (its 关闭 button, Esc) unloads it and brings the call records back.
class BackToRecords final : public QObject {
  public:
    // The screen is the parent, so the filter is deleted with it and needs no other owner.
    BackToRecords(QWidget* screen, shell::ScreenHost& host) : QObject(screen), host_(host) {
        screen->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        // Ignored and, by the return below, kept from the widget, so that Qt does not close it on
        // its own: the host alone takes the screen down.
        event->ignore();
        host_.unloadScreens({shell::Screen::Statistics});
        host_.showScreen(shell::Screen::CallRecords);
        return true;
    }

  private:
    shell::ScreenHost& host_;
};

QWidget* unavailableScreen(QWidget* parent, const QString& error, const shell::Scale& scale,
                           shell::Display& display) {
    auto* screen = new QWidget(parent);
    shell::setUpScreen(screen, shell::Screen::Statistics, QStringLiteral("话务统计"), scale,
                       kScreenFont, shell::Role::ScreenBack, display);
    screen->setAccessibleName(QStringLiteral("话务统计"));
    shell::addLabel(screen, QStringLiteral("tishi"), QStringLiteral("话务统计无法打开：") + error,
                    {1200, 3600, 12960, 900}, scale, kScreenFont,
                    {{}, shell::Role::ScreenNote, false, Qt::AlignCenter});
    auto* back = shell::addButton(screen, QStringLiteral("closeStats"), QStringLiteral("返回"),
                                  {6930, 5000, 1500, 500}, scale, kScreenFont);
    // close() only sends the event; the filter added in registerStatsScreen does the switching.
    QObject::connect(back, &QPushButton::clicked, screen, &QWidget::close);
    shell::leaveOnEscape(screen, back);
    return screen;
}

}  // namespace

void registerStatsScreen(shell::ScreenRegistry& registry, shell::ConsoleContext& context,
                         central::RoomQueries* room, SaveFileChooser chooser) {
    // context is held by reference and room as a bare pointer, so both must outlive the registered
    // builder.
    registry.registerScreen(shell::Screen::Statistics, [&context, room, chooser](QWidget* parent) {
        // The same folder as the console's other file dialogs.
        SaveFileChooser ask = chooser;
        if (!ask)
            ask = [&context, parent](const QString& title, const QString& suggested) {
                return context.fileDialogs.saveFileName(parent, title, suggested);
            };
        QString error;
        StatsModule* module = statsModule(&error);
        QWidget* screen =
            module ? module->createScreen(context.callRecords.path(), context.clock.now().date(),
                                          context.scale(), ask, parent, room)
                   : unavailableScreen(parent, error, context.scale(), context.display);
        new BackToRecords(screen, context.screens);
        return screen;
    });
}

}  // namespace stats
