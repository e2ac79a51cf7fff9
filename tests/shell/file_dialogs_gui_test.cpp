// The console's file dialogs: where they open, what they offer, and the folder they remember.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTest>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QFile>
#include <QCompleter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "shell/file_dialogs.h"

namespace {

using shell::FileDialogs;

// The extension is matched without regard to case, so TAR gives *.tar. Several extensions give one
// entry each in the order asked, and an empty list leaves the entry for all files alone.
TEST(FileDialogs, FilterFitsTheFileAndAlwaysOffersAllFiles) {
    EXPECT_EQ(FileDialogs::filterFor({QStringLiteral("csv")}),
              QStringLiteral("CSV 表格 (*.csv);;所有文件 (*)"));
    EXPECT_EQ(FileDialogs::filterFor({QStringLiteral("TAR")}),
              QStringLiteral("备份文件 (*.tar);;所有文件 (*)"));
    EXPECT_EQ(FileDialogs::filterFor({QStringLiteral("txt"), QStringLiteral("pdf")}),
              QStringLiteral("文本文件 (*.txt);;PDF 文件 (*.pdf);;所有文件 (*)"));
    EXPECT_EQ(FileDialogs::filterFor({}), QStringLiteral("所有文件 (*)"));
}

TEST(FileDialogs, StartsInDocumentsThenInTheFolderLastUsed) {
    QTemporaryDir chosen;
    FileDialogs dialogs;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A machine may have no documents folder, and the dialogs are then expected to start in the
    // home folder.
    const QString first = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(dialogs.startFolder(), first);
    EXPECT_EQ(dialogs.startPath(QStringLiteral("话单.csv")), QDir(first).filePath("话单.csv"));

    // remember() is given the path of a file and keeps the folder it lies in.
    dialogs.remember(QDir(chosen.path()).filePath(QStringLiteral("names.csv")));
    EXPECT_EQ(dialogs.startFolder(), chosen.path());
    dialogs.remember(QString());  // a cancelled dialog changes nothing
    EXPECT_EQ(dialogs.startPath(QStringLiteral("x.tar")), QDir(chosen.path()).filePath("x.tar"));
    // A suggested full path is kept as it is.
    EXPECT_EQ(dialogs.startPath(QStringLiteral("/tmp/y.dat")), QStringLiteral("/tmp/y.dat"));
}

// The real dialog opens in the remembered folder with the filter of the suggested file.
TEST(FileDialogs, RealSaveDialogOpensInTheRememberedFolderWithTheFittingFilter) {
    QTemporaryDir chosen;
    FileDialogs dialogs;
    dialogs.remember(QDir(chosen.path()).filePath(QStringLiteral("old.csv")));
    QString directory;
    QString filter;
    // saveFileName() does not return until its dialog is closed, so a timer running inside the
    // dialog's own event loop has to inspect and close it. The timer must therefore be started
    // before the call.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up; that round does nothing and the next one
        // tries again.
        if (!dialog) return;
        directory = dialog->directory().absolutePath();
        filter = dialog->selectedNameFilter();
        // Folder and filter are read before this, since rejecting ends the dialog and makes
        // saveFileName() return an empty path.
        dialog->reject();
    });
    poll.start(10);
    const QString path = dialogs.saveFileName(nullptr, QStringLiteral("导出"), "话单.csv");
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(directory, QDir(chosen.path()).absolutePath());
    EXPECT_EQ(filter, QStringLiteral("CSV 表格 (*.csv)"));
    EXPECT_EQ(dialogs.startFolder(), chosen.path());  // cancelled: still the same folder
}

// A typed path completes inside the name box: a list under it would swallow the click on 打开.
TEST(FileDialogs, ATypedPathIsCompletedInTheBoxAndOpened) {
    QTemporaryDir folder;
    const QString archive = QDir(folder.path()).filePath(QStringLiteral("backup.tar"));
    // The temporary file object closes at the end of the statement and leaves an empty file
    // behind, enough for the dialog to accept the path as existing.
    QFile(archive).open(QIODevice::WriteOnly);
    FileDialogs dialogs;
    // Both results start at the value that fails the test, so a handler that never reaches the box
    // cannot pass unnoticed.
    QCompleter::CompletionMode mode = QCompleter::PopupCompletion;
    bool popupShown = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopped first, so that the handler is not entered again while it is still sending keys
        // to the dialog.
        poll.stop();
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!box || !box->completer()) {
            ADD_FAILURE() << "the dialog has no name box with a completer";
            // Every way out on failure must close the dialog, or openFileName() would wait for
            // ever and hang the test run.
            dialog->reject();
            return;
        }
        mode = box->completer()->completionMode();
        QPointer<QAbstractItemView> list = box->completer()->popup();
        box->setText(archive);
        // Read after the path is set and before Return is pressed, because accepting the dialog
        // would hide a list that had been open.
        popupShown = list && list->isVisible();
        QTest::keyClick(box, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Enter left the dialog open with " << box->text().toStdString();
            dialog->reject();
        }
    });
    poll.start(10);
    const QString path =
        dialogs.openFileName(nullptr, QStringLiteral("恢复配置"), {QStringLiteral("tar")});
    EXPECT_EQ(mode, QCompleter::InlineCompletion);
    EXPECT_FALSE(popupShown);
    EXPECT_EQ(path, archive);
}

}  // namespace
