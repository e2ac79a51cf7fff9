// Test entry for screen tests: a real QApplication (offscreen unless told otherwise) with the
// console's fonts.
#include <gtest/gtest.h>
#include <QApplication>

#include "shell/design.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::installFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
