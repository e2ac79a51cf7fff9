// A console with the management screens registered, and helpers to find and drive their real
// widgets.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "management/management_screens.h"
#include "management/screen_parts.h"
#include "management/service_codes.h"
#include "support/console_fixture.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace management::testing {

// Hashes written by the tests use few iterations; the production count is a matter for the bench.
constexpr int kFastIterations = 1000;
inline const QString kIdentCode = QStringLiteral("12345678901");
inline const QString kZoneCode = QStringLiteral("98765432109");

class ManagementFixture : public ::testing::Test {
  protected:
    ManagementFixture() { registerScreens(console.screens, console.context); }

    QWidget* show(shell::Screen screen) { return console.screens.showScreen(screen); }

    template <typename T>
    static T* find(const QWidget* screen, const QString& name) {
        auto* widget = screen ? screen->findChild<T*>(name) : nullptr;
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    static void click(const QWidget* screen, const QString& name) {
        if (auto* button = find<QPushButton>(screen, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    static QString textOf(const QWidget* screen, const QString& name) {
        if (auto* label = screen->findChild<QLabel*>(name)) return label->text();
        if (auto* box = screen->findChild<QLineEdit*>(name)) return box->text();
        ADD_FAILURE() << "no label or box " << name.toStdString();
        return {};
    }
    void configureCodes(bool ident = true, bool zone = true) {
        if (ident)
            console.install.setServiceCodeHash(serviceCodeKey(ServiceCode::Ident),
                                               hashServiceCode(kIdentCode, kFastIterations));
        if (zone)
            console.install.setServiceCodeHash(serviceCodeKey(ServiceCode::Zone),
                                               hashServiceCode(kZoneCode, kFastIterations));
    }
    // Makes jianhao.dat impossible to write: a directory stands where the file should be.
    void blockSettingsFile() {
        ASSERT_TRUE(QDir(console.dir.path()).mkdir(QStringLiteral("jianhao.dat")));
    }

    testing_support::ConsoleFixture console;
};

}  // namespace management::testing
