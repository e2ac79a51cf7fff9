#include "screen_parts.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QValidator>

namespace management {

namespace {

class TypingLimit final : public QValidator {
  public:
    TypingLimit(QLineEdit* box, int maxLength) : QValidator(box), box_(box), max_(maxLength) {}

    State validate(QString& input, int&) const override {
        // Growing past the limit is refused; shrinking an over-long text set by the screen is not.
        if (input.size() > max_ && input.size() > box_->text().size()) return Invalid;
        return Acceptable;
    }

  private:
    QLineEdit* box_;
    int max_;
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
    box->setStyleSheet(box->styleSheet() +
                       QStringLiteral(" QLineEdit{lineedit-password-character: 42;}"));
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
