// The console's one way to ask for a file: every file dialog opens in the folder last used (else
// the user's documents folder) and offers the kind of file it is about.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace shell {

class FileDialogs {
  public:
    // Where the next dialog opens: the folder of the last file chosen, else the documents folder.
    QString startFolder() const;
    // Asks for a file to write. A bare suggested name ("话单.csv") is placed in startFolder(); its
    // suffix chooses the filter. Empty when the dialog was cancelled.
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggestedName);
    // Asks for a file to read, offering files with these suffixes (no dots) first.
    QString openFileName(QWidget* parent, const QString& title, const QStringList& suffixes);

    // The filter line for files with these suffixes, then all files.
    static QString filterFor(const QStringList& suffixes);
    // Where a dialog asked with this suggested name starts: the name in startFolder(), or the
    // suggested path itself when it names a folder already.
    QString startPath(const QString& suggestedName) const;
    // Keeps the folder of a chosen file for the next dialog; an empty path changes nothing.
    void remember(const QString& chosenPath);

  private:
    QString lastFolder_;
};

}  // namespace shell
