#include "status_strip.h"

#include "paged_label.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <span>

namespace shell {

namespace {

const QString kPictureName = QStringLiteral("Picture1");
const QString kBannerName = QStringLiteral("labtamsor");
const QString kTimeName = QStringLiteral("labtime");
const QString kWeekdayName = QStringLiteral("Labxq");
const QString kCircleName = QStringLiteral("Shape1");
const QString kLinkName = QStringLiteral("Label4");
const QString kWarningName = QStringLiteral("Labwarn");

constexpr Twips kPictureAt{0, 0, 1215, 430};
constexpr Twips kBannerAt{2400, 0, 3720, 520};
constexpr Twips kTimeAt{7800, 0, 3300, 500};
constexpr Twips kWeekdayAt{11300, 0, 800, 500};
constexpr Twips kCircleAt{13000, 10, 220, 220};
constexpr Twips kLinkAt{13500, 0, 1200, 500};
// In the gap between the banner and the clock.
constexpr Twips kWarningAt{6150, 0, 1620, 320};
constexpr int kWarningEndGapPx = 8;

const FontSpec kBoldTwelve{kSongTi, 12, true};
const FontSpec kTwelve{kSongTi, 12, false};
const FontSpec kWarningFont{kSongTi, 10.5, true};

// The supervision's model speaks in the console's original colours, each standing for one role.
constexpr Role kWeekdayRoles[] = {Role::StripText, Role::SundayText, Role::SaturdayText};
constexpr Role kLinkRoles[] = {Role::LinkNormal, Role::LinkLost};
constexpr Role kCircleRoles[] = {Role::CircleIdle, Role::CircleRead, Role::CircleUnread};

Role roleOf(Rgb colour, std::span<const Role> among) {
    return look::standardRole(colour, among).value_or(among.front());
}

const Qt::Alignment kTopLeft = Qt::AlignLeft | Qt::AlignTop;

}  // namespace

LinkCircle::LinkCircle(QWidget* parent) : QWidget(parent) {
    setObjectName(kCircleName);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LinkCircle::setFill(Role fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

QColor LinkCircle::fill() const { return colour(this, fill_); }

void LinkCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The strip's white ground is laid by the circle itself, so that a change of fill (every
    // heartbeat) repaints the circle alone and not the strip behind it.
    painter.fillRect(rect(), colour(this, Role::StripBack));
    // Hard edges, so the border and fill are drawn in exactly their colours.
    const QRect circle = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QPen(colour(this, Role::CircleEdge), 1));
    painter.setBrush(fill());
    painter.drawEllipse(circle);
    const look::Paint& paint = schemeOf(this).paint(fill_);
    if (paint.mark == look::Mark::None) return;
    // Inside the circle: a dot in its middle, or a hatch over the fill.
    const QColor ink = QColor::fromRgb(paint.text);
    painter.setPen(Qt::NoPen);
    if (paint.mark == look::Mark::Hatch) {
        painter.setBrush(QBrush(ink, Qt::BDiagPattern));
        painter.drawEllipse(circle);
    } else {
        painter.setBrush(ink);
        const int r = std::max(2, circle.width() / 5);
        painter.drawEllipse(circle.center(), r, r);
    }
}

StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picname"));
    setAttribute(Qt::WA_StyledBackground, true);
    setBackColour(this, Role::StripBack);
    const Scale one;
    picture_ =
        addLabel(this, kPictureName, {}, kPictureAt, one, kTwelve, Look{{}, {}, false, kTopLeft});
    picture_->setScaledContents(true);
    banner_ = addLabel(this, kBannerName, {}, kBannerAt, one, kBoldTwelve,
                       Look{{}, Role::StripText, false, kTopLeft});
    time_ = addLabel(this, kTimeName, StatusBarModel{}.clockText, kTimeAt, one, kTwelve,
                     Look{{}, Role::StripText, false, kTopLeft});
    weekday_ = addLabel(this, kWeekdayName, StatusBarModel{}.weekdayText, kWeekdayAt, one, kTwelve,
                        Look{{}, Role::StripText, false, kTopLeft});
    circle_ = new LinkCircle(this);
    link_ = addLabel(this, kLinkName, kLinkNormalText, kLinkAt, one, kBoldTwelve,
                     Look{{}, Role::LinkNormal, false, kTopLeft});
    warning_ = new PagedLabel(this);
    setUpLabel(warning_, kWarningName, {}, kWarningAt, one, kWarningFont,
               Look{{}, Role::WarningText, false, kTopLeft});
    // A notice shown a part at a time ends this far short of the clock beside it, not against its
    // digits.
    warning_->setContentsMargins(0, 0, kWarningEndGapPx, 0);
    scaleTo(one);
}

int StatusStrip::heightFor(const Scale& scale) {
    return scaledRect({0, 0, 0, kDesignHeight}, {scale.x, scale.y * scale.text}).height();
}

void StatusStrip::scaleTo(const Scale& scale) {
    height_ = heightFor(scale);
    scaleLayout(picture_, kPictureAt, scale);
    scaleLayout(banner_, kBannerAt, scale, kBoldTwelve);
    scaleLayout(time_, kTimeAt, scale, kTwelve);
    scaleLayout(weekday_, kWeekdayAt, scale, kTwelve);
    scaleLayout(circle_, kCircleAt, scale);
    scaleLayout(link_, kLinkAt, scale, kBoldTwelve);
    scaleLayout(warning_, kWarningAt, scale, kWarningFont);
}

void StatusStrip::setBanner(const QString& text) { setCaption(banner_, text); }

void StatusStrip::setPicture(const QString& file) {
    QPixmap image;
    if (!file.isEmpty()) image.load(file);
    picture_->setPixmap(image);
}

void StatusStrip::mirror(const StatusBarModel& model) {
    // Twice a second, mostly unchanged: a field is compared with what was shown last before its
    // control is asked.
    const auto changed = [this, &model](auto field) {
        return !shown_ || model.*field != (*shown_).*field;
    };
    if (changed(&StatusBarModel::clockText)) setCaption(time_, model.clockText);
    if (changed(&StatusBarModel::weekdayText)) setCaption(weekday_, model.weekdayText);
    if (changed(&StatusBarModel::weekdayColour))
        setForeColour(weekday_, roleOf(model.weekdayColour, kWeekdayRoles));
    if (changed(&StatusBarModel::linkText)) setCaption(link_, model.linkText);
    if (changed(&StatusBarModel::linkColour)) setForeColour(link_, roleOf(model.linkColour, kLinkRoles));
    if (changed(&StatusBarModel::circleFill)) circle_->setFill(roleOf(model.circleFill, kCircleRoles));
    if (changed(&StatusBarModel::warningText) && warning_->text() != model.warningText) {
        setCaption(warning_, model.warningText);
        warning_->updatePages();
    }
    shown_ = model;
}

}  // namespace shell
