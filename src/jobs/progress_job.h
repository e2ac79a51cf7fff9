// Long work on a pool thread behind a progress dialog with a cancel button, so the screen that
// started it keeps drawing and answering.
#pragma once

#include <QFutureWatcher>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <memory>

namespace jobs {

// Shared by the worker, which reports, and the dialog, which shows and cancels.
struct JobControl {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    // For the worker: records the progress; false once the user cancelled.
    bool report(qint64 doneNow, qint64 totalNow) {
        done = doneNow;
        total = totalNow;
        return !cancelled;
    }
};

inline const QString kCancelText = QStringLiteral("取消");
constexpr int kProgressRefreshMs = 50;
// Work that ends sooner never shows the dialog.
constexpr int kDialogDelayMs = 500;

// Runs work on the global thread pool; finished gets its result on the screen's thread, unless
// the screen went away first. The dialog (objectName "jobProgress") is modal to the screen's
// window, so that a second job cannot start over the first. It is gone, its delayed show with it,
// before finished runs: a message box opened there is the only modal box on the screen.
template <class Result>
void runJob(QWidget* screen, const QString& label, std::function<Result(JobControl&)> work,
            std::function<void(const Result&)> finished) {
    auto control = std::make_shared<JobControl>();
    auto* dialog = new QProgressDialog(label, kCancelText, 0, 100, screen);
    dialog->setObjectName(QStringLiteral("jobProgress"));
    dialog->setAccessibleName(label);
    dialog->setWindowTitle(label);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(kDialogDelayMs);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setValue(0);
    auto* refresh = new QTimer(dialog);
    refresh->setInterval(kProgressRefreshMs);
    QObject::connect(refresh, &QTimer::timeout, dialog, [dialog, control] {
        const qint64 total = control->total;
        if (total > 0) dialog->setValue(static_cast<int>(100 * control->done / total));
    });
    refresh->start();
    QObject::connect(dialog, &QProgressDialog::canceled, dialog,
                     [control] { control->cancelled = true; });
    // A screen closed mid-way takes the dialog with it: the work then stops early.
    QObject::connect(dialog, &QObject::destroyed, [control] { control->cancelled = true; });
    // The watcher outlives the dialog, so that the dialog can be deleted at once when the work
    // ends: deleteLater would wait behind a message box's own event loop, and meanwhile the
    // dialog's delayed show or a refresh would bring it up over that box.
    auto* watcher = new QFutureWatcher<Result>();
    QPointer<QWidget> alive(screen);
    QPointer<QProgressDialog> progress(dialog);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, progress, alive, finished] {
                         const Result result = watcher->result();
                         watcher->deleteLater();
                         delete progress.data();
                         if (alive) finished(result);
                     });
    watcher->setFuture(QtConcurrent::run([work, control] { return work(*control); }));
}

}  // namespace jobs
