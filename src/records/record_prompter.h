// The message boxes of the call record screens, behind an interface so that tests can answer them.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace records {

class RecordPrompter {
  public:
    virtual ~RecordPrompter() = default;
    // A message with an OK button.
    virtual void inform(const QString& title, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool confirm(const QString& title, const QString& text) = 0;
};

// Modal system message boxes over the given window.
class MessageBoxPrompter final : public RecordPrompter {
  public:
    explicit MessageBoxPrompter(QWidget* parent) : parent_(parent) {}
    void inform(const QString& title, const QString& text) override;
    bool confirm(const QString& title, const QString& text) override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace records
