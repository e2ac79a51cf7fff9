#include "screen_parts.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QValidator>

#include "shell/design.h"

namespace management {

namespace {

// Refuses an edit that grows the text past the limit. The text before the edit is tracked through
// textChanged, which also follows the texts the screen sets (those are never validated).
class TypingLimit final : public QValidator {
  public:
    TypingLimit(QLineEdit* box, int maxLength)
        : QValidator(box), max_(maxLength), before_(box->text()) {
        connect(box, &QLineEdit::textChanged, this,
                [this](const QString& text) { before_ = text; });
    }

    State validate(QString& input, int&) const override {
        return input.size() > max_ && input.size() > before_.size() ? Invalid : Acceptable;
    }

  private:
    int max_;
    QString before_;
};

class ClickFilter final : public QObject {
  public:
    ClickFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            action_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> action_;
};

}  // namespace

bool isDigitsOnly(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void maskDigitsOnly(QLineEdit* box) {
    // Polished first, so that the new sheet replaces the style rules cached for the old one and
    // the password character is read from it.
    box->ensurePolished();
    shell::addStyleRule(box, QStringLiteral("QLineEdit{lineedit-password-character: 42;}"));
    const auto follow = [box](const QString& text) {
        box->setEchoMode(isDigitsOnly(text) ? QLineEdit::Password : QLineEdit::Normal);
    };
    QObject::connect(box, &QLineEdit::textChanged, box, follow);
    follow(box->text());
}

void limitTyping(QLineEdit* box, int maxLength) {
    if (maxLength > 0) box->setValidator(new TypingLimit(box, maxLength));
}

void onClick(QWidget* widget, std::function<void()> action) {
    widget->installEventFilter(new ClickFilter(widget, std::move(action)));
}

}  // namespace management
