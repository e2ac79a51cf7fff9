/*
 * Shows the key tables as a framed panel that starts hidden. The constructor turns the lines into
 * a two-column HTML table once, while the colours are set again whenever the display changes. A
 * key press hides the panel, and hiding it by whatever route emits closed().
 */
#include "key_map_overlay.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "key_map.h"
#include "shell/design.h"

namespace quick_entry {

// The tab divides key from meaning and the constructor splits on it, so neither text may contain
// one.
QStringList KeyMapOverlay::lines() {
    QStringList result;
    for (const KeyBinding& binding : keyBindings())
        result << binding.keyText + QLatin1Char('\t') + binding.meaning;
    for (const EntryKey& key : entryKeys()) result << key.keyText + QLatin1Char('\t') + key.meaning;
    return result;
}

KeyMapOverlay::KeyMapOverlay(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("KeyMapOverlay"));
    setAccessibleName(QStringLiteral("键位表"));
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    // The style sheet selects by object name, so #KeyMapOverlay must match the name set above.
    const auto style = [this] {
        const QString back = shell::colour(this, shell::Role::KeyMapBack).name();
        const look::Rgb ink = shell::schemeOf(this).paint(shell::Role::KeyMapBack).text;
        setStyleSheet(QStringLiteral("#KeyMapOverlay{background-color:%1; border:2px solid %2;}"
                                     " QLabel{color:%3; background:transparent;}")
                          .arg(back.toUpper(),
                               shell::colour(this, shell::Role::BoxLine).name().toUpper(),
                               QColor::fromRgb(ink).name().toUpper()));
    };
    style();
    shell::onDisplayChange(this, style);

    // Two pairs of columns, so that the whole table fits over the keys at 1024x768.
    const QStringList all = lines();
    const qsizetype rows = (all.size() + 1) / 2;
    QString html = QStringLiteral(
        "<b>键位表</b>（Esc或F12关闭；按其他键关闭后该键照常生效）"
        "<table cellspacing=0 cellpadding=2>");
    const auto cells = [](const QString& line) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // The texts are escaped because the label renders HTML.
        return QStringLiteral("<td><b>%1</b>&nbsp;&nbsp;</td><td>%2&nbsp;&nbsp;&nbsp;&nbsp;</td>")
            .arg(parts.value(0).toHtmlEscaped(), parts.value(1).toHtmlEscaped());
    };
    for (qsizetype row = 0; row < rows; ++row) {
        html += QStringLiteral("<tr>") + cells(all[row]);
        if (row + rows < all.size()) html += cells(all[row + rows]);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    auto* text = new QLabel(html, this);
    text->setObjectName(QStringLiteral("KeyMapText"));
    // Gives a screen reader the plain lines instead of the markup.
    text->setAccessibleName(lines().join(QLatin1Char('\n')));
    text->setTextFormat(Qt::RichText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    hide();
}

void KeyMapOverlay::placeWithin(const QRect& area) {
    const QSize wanted = sizeHint();
    // Never larger than the area, so a small window cuts the panel rather than letting it spill
    // over.
    const QSize size(qMin(wanted.width(), area.width()), qMin(wanted.height(), area.height()));
    // QRect::center() rounds down, which the + 1 makes up for: in an area 100 wide starting at 0
    // the centre is 49, and a panel 40 wide starts at 49 - 20 + 1 = 30, leaving 30 on both sides.
    setGeometry(QRect(
        QPoint(area.center().x() - size.width() / 2 + 1, area.center().y() - size.height() / 2 + 1),
        size));
}

// Hiding comes first, so closed() has been emitted before the key travels on. An ignored event
// passes to the parent widget, which is how other keys still take effect.
void KeyMapOverlay::keyPressEvent(QKeyEvent* event) {
    hide();
    // Esc is for closing, and "?" opens the table; any other key also does what it always does.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Question)
        event->accept();
    else
        event->ignore();
}

// Emitting here rather than in keyPressEvent also reports a hide() called from elsewhere.
void KeyMapOverlay::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

}  // namespace quick_entry
