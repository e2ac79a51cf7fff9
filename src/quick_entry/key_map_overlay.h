// The key map shown over the keyboard on F12 or "?": every key the screen answers to.
#pragma once

#include <QFrame>

namespace quick_entry {

class KeyMapOverlay final : public QFrame {
    Q_OBJECT
  public:
    explicit KeyMapOverlay(QWidget* parent);

    // The table as plain text lines "key<TAB>meaning", the same as drawn.
    static QStringList lines();
    // Sizes itself to the table and centres itself on area, never larger than area.
    void placeWithin(const QRect& area);

  signals:
    void closed();

  protected:
    // Any key closes it. Esc and "?" are used up; F12 reaches the screen's own shortcut, which
    // closes it too; any other key goes on to the parent as if the table had not been open.
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

}  // namespace quick_entry
