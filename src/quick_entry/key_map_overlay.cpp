#include "key_map_overlay.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "key_map.h"

namespace quick_entry {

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
    setStyleSheet(
        QStringLiteral("#KeyMapOverlay{background-color:#FFFFF0; border:2px solid #000000;}"
                       " QLabel{color:#000000; background:transparent;}"));

    QString html = QStringLiteral("<b>键位表</b>（任意键关闭）<table cellspacing=0 cellpadding=2>");
    for (const QString& line : lines()) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        html += QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>")
                    .arg(parts.value(0).toHtmlEscaped(), parts.value(1).toHtmlEscaped());
    }
    html += QStringLiteral("</table>");
    auto* text = new QLabel(html, this);
    text->setObjectName(QStringLiteral("KeyMapText"));
    text->setAccessibleName(lines().join(QLatin1Char('\n')));
    text->setTextFormat(Qt::RichText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    hide();
}

void KeyMapOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();
    hide();
}

void KeyMapOverlay::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

}  // namespace quick_entry
