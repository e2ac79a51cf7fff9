// The call record screen on a whole console in a temporary directory, with answerable message
// boxes.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "record_samples.h"
#include "records/call_record_screen.h"
#include "support/console_fixture.h"
#include "support/run_until.h"

namespace records_test {

// Remembers every message box as "title|text" and answers questions as told.
class RecordingPrompter final : public records::RecordPrompter {
  public:
    void inform(const QString& title, const QString& text) override {
        messages << title + "|" + text;
    }
    bool confirm(const QString& title, const QString& text) override {
        questions << title + "|" + text;
        if (whileAsking) whileAsking();
        return answer;
    }
    QStringList messages;
    QStringList questions;
    bool answer = true;
    std::function<void()> whileAsking;
};

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { tools.prompter = prompter; }

    void load(const QVector<store::CallRecord>& records) {
        fillRecordFile(console.callRecords, fileBytes(records));
        screen = std::make_unique<records::CallRecordScreen>(console.context, tools);
        screen->show();
    }
    QPushButton* button(const char* name) const {
        return screen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    records::ConditionDialog* dialog(const char* name) const {
        return screen->findChild<records::ConditionDialog*>(QString::fromLatin1(name));
    }
    static QLineEdit* box(QWidget* dialog, const char* name) {
        return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Opens a dialog with its screen button, fills the boxes given and clicks its confirm button.
    records::ConditionDialog* confirmDialog(const char* screenButton, const char* dialogName,
                                            const QStringList& boxes) {
        QTest::mouseClick(button(screenButton), Qt::LeftButton);
        records::ConditionDialog* d = dialog(dialogName);
        if (!d) return nullptr;
        for (int i = 0; i < boxes.size(); ++i) {
            QLineEdit* edit = box(d, QStringLiteral("Text%1").arg(i + 1).toLatin1().constData());
            edit->clear();
            QTest::keyClicks(edit, boxes[i]);
        }
        QTest::mouseClick(d->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        waitForJob();
        return d;
    }
    // Runs the event loop while a worker job of the screen (print, export) is under way. The
    // loop also deletes closed dialogs.
    void waitForJob() {
        auto running = [&] {
            return screen->findChild<QProgressDialog*>("jobProgress") != nullptr;
        };
        if (!running()) return;
        testing_support::runSteps([&] { return !running(); }, 30000);
    }
    QString listText() const { return screen->list()->toPlainText(); }
    QString caption() const { return screen->frame()->title(); }
    // The list as the widget shows it: "\r\n" line breaks become one line break each.
    static QString shown(const QString& text) { return QString(text).replace("\r\n", "\n"); }

    testing_support::ConsoleFixture console;
    std::shared_ptr<RecordingPrompter> prompter = std::make_shared<RecordingPrompter>();
    records::CallRecordTools tools;
    std::unique_ptr<records::CallRecordScreen> screen;
};

}  // namespace records_test
