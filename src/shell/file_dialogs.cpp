#include "file_dialogs.h"

#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

namespace shell {

namespace {

QString kindText(const QString& suffix) {
    const QString lower = suffix.toLower();
    if (lower == QStringLiteral("csv")) return QStringLiteral("CSV 表格");
    if (lower == QStringLiteral("txt")) return QStringLiteral("文本文件");
    if (lower == QStringLiteral("pdf")) return QStringLiteral("PDF 文件");
    if (lower == QStringLiteral("tar")) return QStringLiteral("备份文件");
    if (lower == QStringLiteral("png")) return QStringLiteral("PNG 图片");
    if (lower == QStringLiteral("dat")) return QStringLiteral("话单文件");
    return suffix.toUpper() + QStringLiteral(" 文件");
}

// Qt's own file dialog, with one change: a typed path is completed inside the name box rather
// than in a list dropped under it. While that list shows, a click on 打开 or 保存 only closes the
// list, and a person who typed the path and clicked once finds that nothing happened.
QString askForFile(QWidget* parent, const QString& title, const QString& start,
                   const QString& filter, QFileDialog::AcceptMode mode) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, start, filter);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                         : QFileDialog::ExistingFile);
    if (auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        if (QCompleter* completer = nameBox->completer())
            completer->setCompletionMode(QCompleter::InlineCompletion);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    // The owner may have gone while the dialog was open, and the dialog with it.
    if (!dialog) return {};
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    return chosen && !files.isEmpty() ? files.first() : QString();
}

}  // namespace

QString FileDialogs::startFolder() const {
    if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return lastFolder_;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString FileDialogs::filterFor(const QStringList& suffixes) {
    QStringList filters;
    for (const QString& suffix : suffixes)
        filters << QStringLiteral("%1 (*.%2)").arg(kindText(suffix), suffix.toLower());
    filters << QStringLiteral("所有文件 (*)");
    return filters.join(QStringLiteral(";;"));
}

QString FileDialogs::startPath(const QString& suggestedName) const {
    if (QFileInfo(suggestedName).isAbsolute()) return suggestedName;
    return QDir(startFolder()).filePath(suggestedName);
}

void FileDialogs::remember(const QString& chosenPath) {
    if (chosenPath.isEmpty()) return;
    lastFolder_ = QFileInfo(chosenPath).absolutePath();
}

QString FileDialogs::saveFileName(QWidget* parent, const QString& title,
                                  const QString& suggestedName) {
    const QString suffix = QFileInfo(suggestedName).suffix();
    const QString path =
        askForFile(parent, title, startPath(suggestedName),
                   filterFor(suffix.isEmpty() ? QStringList{} : QStringList{suffix}),
                   QFileDialog::AcceptSave);
    remember(path);
    return path;
}

QString FileDialogs::openFileName(QWidget* parent, const QString& title,
                                  const QStringList& suffixes) {
    const QString path =
        askForFile(parent, title, startFolder(), filterFor(suffixes), QFileDialog::AcceptOpen);
    remember(path);
    return path;
}

}  // namespace shell
