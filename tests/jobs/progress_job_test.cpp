// The progress dialog of a long job never outlives the job: the result is shown with no progress
// box left under or over it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "jobs/progress_job.h"
#include "support/run_until.h"

namespace {

QProgressDialog* progressOf(QWidget* screen) {
    return screen->findChild<QProgressDialog*>(QStringLiteral("jobProgress"));
}

bool anyProgressVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) return true;
    return false;
}

class ProgressJob : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.resize(400, 300);
        screen.show();
    }
    // Runs a job that reports half-way, then waits for release before it ends; returns once
    // finished has run (or the deadline passed).
    void runHeldJob(const std::function<void()>& whenFinished) {
        jobs::runJob<int>(
            &screen, QStringLiteral("正在导出话单"),
            [this](jobs::JobControl& control) {
                control.report(1, 2);
                while (!release && !control.cancelled) QThread::msleep(1);
                control.report(2, 2);
                return 7;
            },
            [this, whenFinished](const int& result) {
                got = result;
                whenFinished();
            });
    }
    QWidget screen;
    std::atomic<bool> release{false};
    int got = 0;
};

TEST_F(ProgressJob, ShownDialogIsGoneBeforeTheResultIsShown) {
    bool dialogLeft = true;
    runHeldJob([&] { dialogLeft = progressOf(&screen) != nullptr || anyProgressVisible(); });
    // The work takes longer than the dialog's delay: the dialog comes up.
    ASSERT_TRUE(testing_support::runSteps(
        [&] { return progressOf(&screen) && progressOf(&screen)->isVisible(); }, 5000));
    release = true;
    ASSERT_TRUE(testing_support::runSteps([&] { return got == 7; }, 5000));
    EXPECT_FALSE(dialogLeft);
}

TEST_F(ProgressJob, QuickJobNeverShowsItsDialogWhileTheResultIsOnScreen) {
    // As a message box does, finished runs its own event loop for longer than the dialog's delay;
    // the delayed show and the progress refresh must not bring the dialog up over it.
    bool shownDuringResult = false;
    runHeldJob([&] {
        QEventLoop box;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &box,
                         [&] { shownDuringResult = shownDuringResult || anyProgressVisible(); });
        watch.start(20);
        QTimer::singleShot(jobs::kDialogDelayMs * 2, &box, &QEventLoop::quit);
        box.exec();
    });
    release = true;
    ASSERT_TRUE(testing_support::runSteps([&] { return got == 7; }, 5000));
    EXPECT_FALSE(shownDuringResult);
    EXPECT_EQ(progressOf(&screen), nullptr);
}

TEST_F(ProgressJob, ScreenClosedMidWayCancelsTheWorkAndSkipsTheResult) {
    auto* owner = new QWidget;
    owner->show();
    std::atomic<bool> sawCancel{false};
    bool finishedRan = false;
    jobs::runJob<int>(
        owner, QStringLiteral("正在打印话单"),
        [&](jobs::JobControl& control) {
            while (!control.cancelled) QThread::msleep(1);
            sawCancel = true;
            return 0;
        },
        [&](const int&) { finishedRan = true; });
    delete owner;
    ASSERT_TRUE(testing_support::runSteps([&] { return sawCancel.load(); }, 5000));
    testing_support::runSteps([] { return false; }, 50);
    EXPECT_FALSE(finishedRan);
}

}  // namespace
