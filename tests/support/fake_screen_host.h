// A screen host for testing one screen alone: records what was shown and unloaded, builds
// registered screens.
#pragma once

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "shell/screen_host.h"

namespace testing_support {

// Stands in for the real screen host: a registered factory builds a screen when it is first shown,
// later shows reuse the widget, and unloading makes the next show build a new one. Requests are
// logged in a shared event list, so tests can check their order.
class FakeScreenHost final : public shell::ScreenHost, public shell::ScreenRegistry {
  public:
    ~FakeScreenHost() override {
        // A widget deleted elsewhere has left its QPointer null, so it is not deleted twice.
        for (auto& w : loaded_) delete w.data();
    }
    void registerScreen(shell::Screen screen, shell::ScreenFactory factory) override {
        factories_[screen] = std::move(factory);
    }

    QWidget* showScreen(shell::Screen screen) override {
        events << QStringLiteral("show:") + shell::screenName(screen);
        QPointer<QWidget>& w = loaded_[screen];
        if (!w && factories_.contains(screen)) w = factories_[screen](nullptr);
        if (w) {
            // Hiding first makes show deliver a show event even when the screen is already
            // visible.
            w->hide();
            w->show();
        }
        return w;
    }
    void hideScreen(shell::Screen screen) override {
        events << QStringLiteral("hide:") + shell::screenName(screen);
        if (auto w = loaded_.value(screen)) w->hide();
    }
    void unloadScreens(std::initializer_list<shell::Screen> screens) override {
        for (shell::Screen s : screens) {
            // Unloading a screen that is not loaded logs nothing.
            if (!loaded_.value(s)) continue;
            events << QStringLiteral("unload:") + shell::screenName(s);
            // The widget lives on until the event loop runs, but loadedScreen returns null at
            // once.
            loaded_[s]->deleteLater();
            loaded_.remove(s);
        }
    }
    QWidget* loadedScreen(shell::Screen screen) const override { return loaded_.value(screen); }
    void showExitDialog() override { events << QStringLiteral("exitDialog"); }

    QStringList events;

  private:
    QMap<shell::Screen, shell::ScreenFactory> factories_;
    QMap<shell::Screen, QPointer<QWidget>> loaded_;
};

}  // namespace testing_support
