#include "qt_sound_player.h"

#include <QApplication>
#include <QUrl>

namespace platform {

QtSoundPlayer::QtSoundPlayer(const FileLookup& lookup, QObject* parent)
    : QObject(parent), lookup_(lookup) {
    loop_.setLoopCount(QSoundEffect::Infinite);
    once_.setLoopCount(1);
}

QUrl QtSoundPlayer::locate(const QString& file) const {
    const QString path = lookup_.find(file);
    // A missing file plays nothing; the effect is left without a source rather than failing.
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void QtSoundPlayer::playLoop(const QString& file) {
    once_.stop();
    loop_.stop();
    const QUrl url = locate(file);
    if (url.isEmpty()) return;
    if (loop_.source() != url) loop_.setSource(url);
    // Plays as soon as the file is loaded; never waits here.
    loop_.play();
}

void QtSoundPlayer::stopSound(const QString& file) {
    loop_.stop();
    once_.stop();
    const QUrl url = locate(file);
    if (url.isEmpty()) return;
    if (once_.source() != url) once_.setSource(url);
    once_.play();
}

void QtSoundPlayer::beep() { QApplication::beep(); }

}  // namespace platform
