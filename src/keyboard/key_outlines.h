// A see-through layer over the keyboard that draws outlines around keys: found by the quick entry,
// the selected one of them, and keys of calls left waiting (blinking). Outlines leave the key
// colours of the state legend untouched.
#pragma once

#include <QRect>
#include <QVector>
#include <QWidget>

namespace keyboard {

enum class OutlineKind { Match, Selected, Waiting };

struct KeyOutline {
    QRect key;
    OutlineKind kind;
    bool operator==(const KeyOutline&) const = default;
};

class KeyOutlines final : public QWidget {
    Q_OBJECT
  public:
    // Drawn in the scheme's MatchOutline, SelectedOutline and WaitingOutline, colours that appear
    // nowhere in the legend.
    static constexpr int kPenWidth = 3;

    explicit KeyOutlines(QWidget* parent);

    // Repaints only around the outlines that change.
    void setOutlines(const QVector<KeyOutline>& outlines);
    const QVector<KeyOutline>& outlines() const { return outlines_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVector<KeyOutline> outlines_;
};

}  // namespace keyboard
