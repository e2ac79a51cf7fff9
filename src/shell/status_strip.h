// The main window's status bar `picname`: banner, date and time, weekday, link circle and text,
// warning, picture.
#pragma once

#include <QWidget>
#include <optional>

#include "design.h"
#include "supervision.h"

class QLabel;

namespace shell {

class PagedLabel;

// `Shape1`: a small filled circle with a green border; where the scheme gives the heartbeat
// states marks, its fill carries them too.
class LinkCircle final : public QWidget {
    Q_OBJECT
  public:
    explicit LinkCircle(QWidget* parent = nullptr);
    void setFill(Role fill);
    // The colour it is filled with now.
    QColor fill() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Role fill_ = Role::CircleIdle;
};

class StatusStrip final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDesignHeight = 320;

    explicit StatusStrip(QWidget* parent = nullptr);

    // Places the controls by the layout scaling rule; the strip itself keeps the parent's width
    // and grows in height with the text size.
    void scaleTo(const Scale& scale);
    static int heightFor(const Scale& scale);
    int scaledHeight() const { return height_; }
    void setBanner(const QString& text);
    // An image file; an empty or unreadable file leaves the picture blank.
    void setPicture(const QString& file);
    // Writes only the controls whose value differs from what they show.
    void mirror(const StatusBarModel& model);

  private:
    QLabel* picture_;
    QLabel* banner_;
    QLabel* time_;
    QLabel* weekday_;
    LinkCircle* circle_;
    QLabel* link_;
    PagedLabel* warning_;
    int height_ = 0;
    // What the controls show, once mirrored: only fields that differ from it are written again.
    std::optional<StatusBarModel> shown_;
};

}  // namespace shell
