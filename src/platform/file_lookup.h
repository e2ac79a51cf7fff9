// Finds the console's own files (sounds, the background picture) by bare name in an ordered list
// of directories.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class FileLookup {
  public:
    // Without directories, names are looked up in the working directory only.
    FileLookup() = default;
    explicit FileLookup(QStringList directories) : directories_(std::move(directories)) {}

    // The absolute path of the first existing file of that name, or empty when none exists.
    // A relative directory is taken against the working directory at the time of the call.
    QString find(const QString& name) const;
    const QStringList& directories() const { return directories_; }

  private:
    QStringList directories_;
};

}  // namespace platform
