// Qt's own texts come in Chinese from the installed translations; without the file the console
// still starts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>

#include "startup/qt_translations.h"

namespace {

// Needs an application object made before the tests run, as instance() is dereferenced at once.
TEST(QtTranslation, StandardButtonsAndFileDialogSpeakChinese) {
    QTranslator translator;
    ASSERT_TRUE(startup::installQtTranslation(*QCoreApplication::instance(), translator))
        << "install qt6-translations-l10n";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    // Takes the Chinese texts out again; the next test expects "Cancel" in English.
    QCoreApplication::removeTranslator(&translator);
}

// The empty directory replaces the default search path, so nothing can be loaded. translate() then
// falls back to the source text.
TEST(QtTranslation, MissingFileIsReportedAndChangesNothing) {
    QTemporaryDir empty;
    QTranslator translator;
    EXPECT_FALSE(
        startup::installQtTranslation(*QCoreApplication::instance(), translator, empty.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
