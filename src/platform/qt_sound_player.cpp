#include "qt_sound_player.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

namespace platform {

QtSoundPlayer::QtSoundPlayer(const FileLookup& lookup, QObject* parent)
    : QObject(parent), lookup_(lookup) {
    haveOutput_ = !QMediaDevices::audioOutputs().isEmpty();
    connect(&devices_, &QMediaDevices::audioOutputsChanged, this,
            [this] { haveOutput_ = !QMediaDevices::audioOutputs().isEmpty(); });
    loop_.setLoopCount(QSoundEffect::Infinite);
    once_.setLoopCount(1);
    watch(loop_);
    watch(once_);
}

void QtSoundPlayer::watch(QSoundEffect& effect) {
    connect(&effect, &QSoundEffect::statusChanged, this, [this, &effect] {
        const QString file = effect.source().fileName();
        if (effect.status() == QSoundEffect::Error)
            fileProblems_[file] = QStringLiteral("声音文件 %1 无法播放").arg(file);
        else if (effect.status() == QSoundEffect::Ready)
            fileProblems_.remove(file);
    });
}

QString QtSoundPlayer::problem() const {
    if (!haveOutput_) return QStringLiteral("没有声音设备");
    return fileProblems_.isEmpty() ? QString() : fileProblems_.first();
}

QUrl QtSoundPlayer::locate(const QString& file) {
    const QString path = lookup_.find(file);
    // A missing file plays nothing; the effect is left without a source rather than failing, and
    // problem() says so until the file turns up.
    if (path.isEmpty()) {
        fileProblems_[file] = QStringLiteral("声音文件 %1 不存在").arg(file);
        return {};
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // A found file is judged by its effect once loaded (see watch()).
    if (fileProblems_.value(url.fileName()).endsWith(QStringLiteral("不存在")))
        fileProblems_.remove(url.fileName());
    return url;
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
