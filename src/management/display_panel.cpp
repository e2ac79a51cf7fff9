/*
 * Builds one row of scheme buttons and one of text size buttons and applies a click at once to the
 * display object that the console context shares. Either choice ends in save(), which relights the
 * buttons from that object, writes it out, puts the result in the note and journals it. The panel
 * holds no copy of the choice, only widgets, so fill() is what brings it up to date after a change
 * made elsewhere.
 */
#include "display_panel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace management {

namespace {

using shell::Role;

const shell::FontSpec kPanelFont{shell::kSongTi, 12};
// Where the prefix panel lies: the hub shows one panel at a time.
constexpr shell::Twips kPanelPlace{3988, 2880, 7815, 3795};
// Both rows start here, in twips from the panel's left edge. The third scheme button runs from
// 1980 + 2 * 1800 = 5580 to 7200 and the fourth size button from 6030 to 7230, inside the panel's
// 7815.
constexpr int kRowLeft = 1980;
constexpr int kSchemeTop = 480;
constexpr int kSizeTop = 1440;
constexpr int kButtonHeight = 540;

const QString kChosenMark = QStringLiteral("（已选）");

}  // namespace

QString DisplayPanel::tooLargeText(int percent, const QSize& screen) {
    return QStringLiteral("文字大小%1%在此屏幕（%2×%3）上放不下，未改用")
        .arg(percent)
        .arg(screen.width())
        .arg(screen.height());
}

DisplayPanel::DisplayPanel(shell::ConsoleContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    const shell::Scale scale = context.scale();
    setObjectName(QStringLiteral("PictureDisplay"));
    setAccessibleName(QStringLiteral("显示"));
    setAttribute(Qt::WA_StyledBackground, true);
    shell::scaleLayout(this, kPanelPlace, scale);
    shell::setBackColour(this, Role::LightPanelBack);
    const shell::Look label{Role::LightPanelBack, {}, false, Qt::AlignLeft | Qt::AlignVCenter};
    shell::addLabel(this, QStringLiteral("LabelScheme"), QStringLiteral("显示方案"),
                    {360, kSchemeTop, 1500, kButtonHeight}, scale, kPanelFont, label);
    for (look::SchemeId id : look::kSchemes) {
        // The enum's value is the index into schemes_ here, in showChosen() and in focusChosen(),
        // so the values must stay within 0 .. kSchemeCount - 1.
        const int i = static_cast<int>(id);
        QPushButton* button = shell::addButton(
            this, QStringLiteral("CommandScheme") + look::schemeKey(id), look::schemeName(id),
            {kRowLeft + i * 1800, kSchemeTop, 1620, kButtonHeight}, scale, kPanelFont,
            Role::PageOther);
        connect(button, &QPushButton::clicked, this, [this, id] { chooseScheme(id); });
        schemes_[i] = button;
    }
    shell::addLabel(this, QStringLiteral("LabelTextSize"), QStringLiteral("文字大小"),
                    {360, kSizeTop, 1500, kButtonHeight}, scale, kPanelFont, label);
    for (std::size_t i = 0; i < look::kTextSizes.size(); ++i) {
        const int percent = look::kTextSizes[i];
        QPushButton* button = shell::addButton(
            this, QStringLiteral("CommandText%1").arg(percent), QStringLiteral("%1%").arg(percent),
            {kRowLeft + int(i) * 1350, kSizeTop, 1200, kButtonHeight}, scale, kPanelFont,
            Role::PageOther);
        connect(button, &QPushButton::clicked, this, [this, percent] { chooseTextSize(percent); });
        sizes_[i] = button;
    }
    note_ = shell::addLabel(this, QStringLiteral("LabelDisplayNote"), kPanelText,
                            {360, 2400, 7095, 1020}, scale, kPanelFont,
                            {Role::LightPanelBack, {}, false, Qt::AlignLeft | Qt::AlignTop});
    note_->setWordWrap(true);
    // Has to come after both loops, because it reaches through every pointer in schemes_ and
    // sizes_.
    showChosen();
}

void DisplayPanel::fill() {
    shell::setCaption(note_, kPanelText);
    showChosen();
}

void DisplayPanel::focusChosen() {
    if (QApplication::mouseButtons() != Qt::NoButton) return;
    schemes_[static_cast<int>(context_.display.scheme())]->setFocus();
}

QString DisplayPanel::note() const { return note_->text(); }

void DisplayPanel::showChosen() {
    // The one in use is lit like the page shown on the keyboard, and says so to a screen reader.
    for (look::SchemeId id : look::kSchemes) {
        QPushButton* button = schemes_[static_cast<int>(id)];
        const bool chosen = id == context_.display.scheme();
        shell::setBackColour(button, chosen ? Role::PageSelected : Role::PageOther);
        // The name is built anew each time instead of being added to, so the mark cannot pile up
        // and the button that was chosen before loses it.
        button->setAccessibleName(QStringLiteral("显示方案") + look::schemeName(id) +
                                  (chosen ? kChosenMark : QString()));
    }
    for (std::size_t i = 0; i < look::kTextSizes.size(); ++i) {
        const bool chosen = look::kTextSizes[i] == context_.display.textSize();
        shell::setBackColour(sizes_[i], chosen ? Role::PageSelected : Role::PageOther);
        sizes_[i]->setAccessibleName(QStringLiteral("文字大小%1%").arg(look::kTextSizes[i]) +
                                     (chosen ? kChosenMark : QString()));
    }
}

void DisplayPanel::chooseScheme(look::SchemeId scheme) {
    context_.display.setScheme(scheme);
    save();
}

void DisplayPanel::chooseTextSize(int percent) {
    // A trial copy: 125 becomes a text factor of 1.25 here, while the console's own scale stays as
    // it is until the size is known to fit.
    shell::Scale wanted = context_.scale();
    wanted.text = percent / 100.0;
    if (!shell::textSizeFits(wanted)) {
        // The size named in the refusal is the design area at the present scale, not the monitor's
        // full resolution.
        const QSize screen =
            shell::scaledRect({0, 0, shell::kDesignWidth, shell::kDesignHeight}, context_.scale())
                .size();
        shell::setCaption(note_, tooLargeText(percent, screen));
        return;
    }
    context_.display.setTextSize(percent);
    save();
}

// Called once the display object has the new value. A failed write does not undo the choice, it
// only changes the note; the event is recorded in both cases and gives the scheme and the size
// together, whichever of them was changed.
void DisplayPanel::save() {
    showChosen();
    const bool saved = shell::saveDisplay(context_.display, context_.install);
    shell::setCaption(note_, saved ? kPanelText : kNotSavedText);
    context_.events.record({context_.clock.now(),
                            journal::EventKind::ConsoleSettingChanged,
                            journal::kNoPort,
                            {},
                            {},
                            QStringLiteral("显示方案%1，文字大小%2%")
                                .arg(look::schemeName(context_.display.scheme()))
                                .arg(context_.display.textSize())});
}

}  // namespace management
