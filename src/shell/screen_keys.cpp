#include "screen_keys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <cmath>

#include "design.h"

namespace shell {

namespace {

double contrast(const QColor& a, const QColor& b) {
    return look::contrast(a.rgb() & 0xFFFFFF, b.rgb() & 0xFFFFFF);
}

// The ring: drawn over everything else of its window, never taking a click or the focus.
class Ring final : public QWidget {
  public:
    explicit Ring(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("focusMark"));
        setAccessibleName(QStringLiteral("键盘焦点标记"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setPicture(const QImage& picture) {
        picture_ = picture;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
    }
    bool event(QEvent* event) override {
        // A ring is only an outline: what lies inside it shows through.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            const int w = FocusMark::kWidth;
            setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(w, w, -w, -w))));
        }
        return QWidget::event(event);
    }

  private:
    QImage picture_;
};

// A drop-down list as a screen reader meets it: its name, and its entry as its value.
class NamedDropDown final : public QAccessibleWidget {
  public:
    explicit NamedDropDown(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        const auto* combo = static_cast<const QComboBox*>(object());
        switch (t) {
            case QAccessible::Name:
                // A list nobody named is read by its entry, as before.
                return combo->accessibleName().isEmpty() ? combo->currentText()
                                                         : combo->accessibleName();
            case QAccessible::Value:
                return combo->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* dropDownFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QComboBox")) return nullptr;
    // Asked once per list, maybe before its name is set: the name is read when it is wanted.
    auto* combo = qobject_cast<QComboBox*>(object);
    return combo ? new NamedDropDown(combo) : nullptr;
}

}  // namespace

void nameDropDownLists() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(dropDownFactory);
}

void leaveOnEscape(QWidget* screen, QAbstractButton* leave) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, leave, [leave] {
        if (leave->isVisible() && leave->isEnabled()) leave->click();
    });
}

void pressOnEnter(QLineEdit* box, QAbstractButton* button) {
    QObject::connect(box, &QLineEdit::returnPressed, button, [button] {
        if (button->isEnabled()) button->click();
    });
}

bool pressesOnEnter(const QWidget* widget) {
    const auto* button = qobject_cast<const QPushButton*>(widget);
    return button && button->isEnabled() && !button->autoDefault() && !button->isDefault();
}

FocusMark::FocusMark() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { follow(now); });
}

QColor FocusMark::markColour(const QColor& ground, const QColor& dark, const QColor& light) {
    const QColor& black = dark;
    const QColor& white = light;
    return contrast(black, ground) >= contrast(white, ground) ? black : white;
}

void FocusMark::follow(QWidget* focused) {
    if (target_) target_->removeEventFilter(this);
    target_ = focused;
    if (!focused || focused->window() == focused) {
        if (ring_) ring_->hide();
        return;
    }
    if (!ring_ || ring_->window() != focused->window()) {
        delete ring_;
        ring_ = new Ring(focused->window());
    }
    focused->installEventFilter(this);
    place();
}

QImage FocusMark::ringOver(const QImage& ground, const QColor& dark, const QColor& light) {
    // Pixel by pixel, so that a ring lying over two grounds (a dark panel beside a light screen,
    // the status bar under a box) stands out over each. A ground has few colours: each one's mark
    // is worked out once, not again for every pixel.
    const QImage source = ground.convertToFormat(QImage::Format_RGB32);
    QImage ring(source.size(), QImage::Format_RGB32);
    QHash<QRgb, QRgb> marks;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(ring.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            auto mark = marks.constFind(in[x]);
            if (mark == marks.constEnd())
                mark = marks.insert(in[x], markColour(QColor::fromRgb(in[x]), dark, light).rgb());
            out[x] = *mark;
        }
    }
    return ring;
}

void FocusMark::place() {
    if (!ring_) return;
    if (!target_ || !target_->isVisible()) {
        ring_->hide();
        return;
    }
    const int out = kGap + kWidth;
    QWidget* window = target_->window();
    const QPoint topLeft = target_->mapTo(window, QPoint(0, 0));
    const QRect around = QRect(topLeft, target_->size()).adjusted(-out, -out, out, out);
    // What lies under the ring, drawn without it (the part inside the window; the rest is
    // never seen).
    ring_->hide();
    const QRect visible = around.intersected(window->rect());
    QImage ground(around.size(), QImage::Format_RGB32);
    ground.fill(Qt::white);
    if (!visible.isEmpty()) {
        QPainter painter(&ground);
        painter.drawPixmap(visible.topLeft() - around.topLeft(), window->grab(visible));
    }
    static_cast<Ring*>(ring_.data())
        ->setPicture(
            ringOver(ground, colour(target_, Role::FocusDark), colour(target_, Role::FocusLight)));
    ring_->setGeometry(around);
    ring_->raise();
    ring_->show();
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                place();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace shell
