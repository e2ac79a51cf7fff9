// The main window's status bar `picname`: banner, date and time, weekday, link circle and text,
// warning, picture.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "design.h"
#include "supervision.h"

class QLabel;

namespace shell {

class PagedLabel;

// The strip's ground.
inline const QColor kStatusGround = QColor(0xFF, 0xFF, 0xFF);

// `Shape1`: a small filled circle with a green border.
class LinkCircle final : public QWidget {
    Q_OBJECT
  public:
    explicit LinkCircle(QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    QColor fill() const { return fill_; }

    static inline const QColor kBorder = QColor(0x00, 0x80, 0x00);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_ = Qt::white;
};

class StatusStrip final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDesignHeight = 320;

    explicit StatusStrip(QWidget* parent = nullptr);

    // Places the controls by the layout scaling rule; the strip itself keeps the parent's width.
    void scaleTo(const Scale& scale);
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
