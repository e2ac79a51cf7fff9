// Every screen and dialog in each display scheme and text size, measured from what is drawn: the
// contrast of each text against its ground, the screen's brightness, cut and overlapping text (by
// the font's metrics and in the pixels), the key states of
// the legend as red-green colour-blind eyes see them, and the marks that need no colour vision.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "colour_vision.h"
#include "look/scheme.h"
#include "shell/design.h"
#include "support/cut_text.h"
#include "support/screen_tour.h"

namespace {

using look::Rgb;
using look::SchemeId;

constexpr double kApartDeltaE = 15.0;

Rgb rgbOf(QRgb pixel) { return pixel & 0xFFFFFF; }

// The text of a widget as drawn: its most frequent colour inside it is its ground, the colour
// standing out most from that ground (drawn in at least a few pixels) its ink.
struct Drawn {
    Rgb ground = 0;
    Rgb ink = 0;
    double contrast = 1;
};

std::optional<Drawn> drawnText(const QImage& image, const QRect& area, bool speck) {
    QHash<Rgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    if (inside.width() < 4 || inside.height() < 4) return std::nullopt;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[rgbOf(image.pixel(x, y))];
    Drawn d;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            d.ground = it.key();
        }
    // The strokes of a glyph reach (nearly) their full colour in a few pixels at least, in
    // shades of it where the strokes are thin: the third pixel standing out most is the ink.
    QVector<std::pair<double, Rgb>> standing;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        for (int n = 0; n < std::min(it.value(), 3); ++n)
            standing.push_back({look::contrast(it.key(), d.ground), it.key()});
    std::sort(standing.begin(), standing.end(), std::greater<>());
    // A lone dot of punctuation has too few pixels for that: its strongest is its ink.
    const int rank = speck ? 0 : 2;
    if (standing.size() > rank) std::tie(d.contrast, d.ink) = standing[rank];
    if (d.contrast <= 1.0) return std::nullopt;
    return d;
}

QString shownText(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        // Keys drawn with their captions close show their caption as their accessible name.
        return button->text().isEmpty() ? button->accessibleName() : button->text();
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(w))
        return box->text().isEmpty() ? box->placeholderText() : box->displayText();
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
    return {};
}

struct Shortfall {
    QString where;
    QString text;
    Drawn drawn;
};

// Each shown, enabled text of root that stands out less than `needed` from its ground.
QVector<Shortfall> dimTexts(QWidget* root, double needed) {
    const QImage image = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVector<Shortfall> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString text = shownText(w);
        if (text.trimmed().isEmpty() || !w->isVisibleTo(root) || !w->isEnabled()) continue;
        // Inside the widget's edge, on its own ground, where nothing else lies over it.
        const QRect area(w->mapTo(root, QPoint(0, 0)), w->size());
        if (root->childAt(area.center()) != w && !w->isAncestorOf(root->childAt(area.center())))
            continue;
        const std::optional<Drawn> d =
            drawnText(image, area.adjusted(3, 3, -3, -3), text.trimmed().size() == 1);
        if (!d) continue;
        if (d->contrast < needed)
            found.push_back({root->objectName() + QLatin1Char('/') + w->objectName(), text, *d});
    }
    return found;
}

struct Look {
    SchemeId scheme;
    QSize screen;
    int textSize;
};

std::string lookName(const Look& l) {
    return QStringLiteral("%1_%2x%3_%4")
        .arg(look::schemeKey(l.scheme))
        .arg(l.screen.width())
        .arg(l.screen.height())
        .arg(l.textSize)
        .toStdString();
}

void PrintTo(const Look& l, std::ostream* os) { *os << lookName(l); }

double neededContrast(SchemeId id) {
    return id == SchemeId::Contrast ? 7.0 : id == SchemeId::Night ? 4.5 : 0.0;
}

class EveryScreen : public testing::TestWithParam<Look> {};

TEST_P(EveryScreen, EveryTextStandsOutFromItsGroundAsDrawn) {
    const Look l = GetParam();
    testing_support::TourOptions options;
    options.screen = l.screen;
    options.scheme = l.scheme;
    options.textSize = l.textSize;
    int screens = 0;
    int dim = 0;
    testing_support::tourScreens(options, [&](const QString& name, QWidget* widget) {
        ++screens;
        // The standard scheme is the original design's: its texts below 4.5:1 are reported.
        const double needed = l.scheme == SchemeId::Standard ? 4.5 : neededContrast(l.scheme);
        for (const Shortfall& s : dimTexts(widget, needed)) {
            ++dim;
            std::printf("%s %s %s \"%s\": #%06X on #%06X, %.2f:1\n", lookName(l).c_str(),
                        qPrintable(name), qPrintable(s.where),
                        qPrintable(QString(s.text).replace(QLatin1Char('\n'), QLatin1Char(' '))),
                        s.drawn.ink, s.drawn.ground, s.drawn.contrast);
            if (l.scheme != SchemeId::Standard)
                ADD_FAILURE() << qPrintable(s.where) << " stands out " << s.drawn.contrast
                              << ":1 from its ground, " << needed << ":1 needed";
        }
    });
    EXPECT_GE(screens, 23);
    std::printf("%s: %d screens and dialogs, %d texts below %.1f:1\n", lookName(l).c_str(), screens,
                dim, l.scheme == SchemeId::Standard ? 4.5 : neededContrast(l.scheme));
}

INSTANTIATE_TEST_SUITE_P(Looks, EveryScreen,
                         testing::Values(Look{SchemeId::Standard, {1024, 768}, 100},
                                         Look{SchemeId::Night, {1024, 768}, 100},
                                         Look{SchemeId::Contrast, {1024, 768}, 100},
                                         Look{SchemeId::Standard, {1920, 1080}, 150},
                                         Look{SchemeId::Night, {1920, 1080}, 150},
                                         Look{SchemeId::Contrast, {1920, 1080}, 150}),
                         [](const testing::TestParamInfo<Look>& info) {
                             return lookName(info.param);
                         });

// Text as it grows with the text size: whole inside its control, a frame's caption above what lies
// under it, no control over another's text. At 100 % on the smallest screen too, where the marks
// that need no colour vision take room beside the captions.
class Grown : public testing::TestWithParam<Look> {};

// A label whose mark is drawn along its edge (a frame or a hatch over the whole).
bool framedByItsMark(const QLabel* label) {
    for (const std::optional<look::Role> role : {shell::backRole(label), shell::foreRole(label)})
        if (role) {
            const look::Mark mark = shell::markOf(label, *role);
            if (mark == look::Mark::Frame || mark == look::Mark::Hatch) return true;
        }
    return false;
}

// The original design's labels whose text is drawn up to their border, as drawn.
const QHash<QString, QPoint>& designAtEdge() {
    static const QHash<QString, QPoint> atEdge = [] {
        QHash<QString, QPoint> found;
        testing_support::tourScreens({}, [&](const QString& name, QWidget* widget) {
            for (const testing_support::CutText& cut :
                 testing_support::textsAtTheirEdge(widget, framedByItsMark))
                found[name + QLatin1Char(':') + cut.widget] = testing_support::excess(cut);
        });
        return found;
    }();
    return atEdge;
}

// How far each text of the original design (标准 at 100 % on 1024x768) reaches past its room as
// drawn: a pixel of a grid header or a frame caption, which no other look may make worse.
const QHash<QString, QPoint>& designShortfalls() {
    static const QHash<QString, QPoint> shortfalls = [] {
        QHash<QString, QPoint> found;
        testing_support::tourScreens({}, [&](const QString& name, QWidget* widget) {
            for (const testing_support::CutText& cut : testing_support::cutTexts(widget))
                found[name + QLatin1Char(':') + cut.widget] = testing_support::excess(cut);
        });
        return found;
    }();
    return shortfalls;
}

TEST_P(Grown, NoTextIsCutAndNoTwoTextsOverlap) {
    const Look l = GetParam();
    // Measured first, each in a tour of its own.
    const QHash<QString, QPoint>& shortfalls = designShortfalls();
    const QHash<QString, QPoint>& atEdge = designAtEdge();
    testing_support::TourOptions options;
    options.screen = l.screen;
    options.scheme = l.scheme;
    options.textSize = l.textSize;
    int screens = 0;
    testing_support::tourScreens(options, [&](const QString& name, QWidget* widget) {
        ++screens;
        for (const testing_support::CutText& cut : testing_support::cutTexts(widget)) {
            const QPoint past = testing_support::excess(cut);
            const QPoint allowed = shortfalls.value(name + QLatin1Char(':') + cut.widget);
            if (past.x() <= std::max(0, allowed.x()) && past.y() <= std::max(0, allowed.y()))
                continue;
            ADD_FAILURE() << qPrintable(name) << ": " << qPrintable(cut.widget) << " \""
                          << qPrintable(cut.text) << "\" needs " << cut.ink.width() << "x"
                          << cut.ink.height() << " at " << cut.ink.x() << "," << cut.ink.y()
                          << ", has " << cut.room.width() << "x" << cut.room.height() << " at "
                          << cut.room.x() << "," << cut.room.y();
        }
        for (const testing_support::CutText& cut :
             testing_support::textsAtTheirEdge(widget, framedByItsMark)) {
            const QPoint past = testing_support::excess(cut);
            const QPoint allowed = atEdge.value(name + QLatin1Char(':') + cut.widget);
            if (past.x() > std::max(0, allowed.x()) || past.y() > std::max(0, allowed.y()))
                ADD_FAILURE() << qPrintable(name) << ": " << qPrintable(cut.widget) << " \""
                              << qPrintable(cut.text) << "\" is drawn up to its border at "
                              << cut.ink.x() << "," << cut.ink.y() << " (" << cut.ink.width()
                              << "x" << cut.ink.height() << ")";
        }
        for (const testing_support::Overlap& o : testing_support::overlappingTexts(widget))
            ADD_FAILURE() << qPrintable(name) << ": " << qPrintable(o.first) << " and "
                          << qPrintable(o.second) << " overlap " << o.where.width() << "x"
                          << o.where.height() << " at " << o.where.x() << "," << o.where.y();
    });
    EXPECT_GE(screens, 23);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, Grown,
    testing::Values(Look{SchemeId::Standard, {1024, 768}, 100},
                    Look{SchemeId::Night, {1024, 768}, 100},
                    Look{SchemeId::Contrast, {1024, 768}, 100},
                    Look{SchemeId::Standard, {1920, 1080}, 125},
                    Look{SchemeId::Night, {1920, 1080}, 125},
                    Look{SchemeId::Contrast, {1920, 1080}, 125},
                    Look{SchemeId::Standard, {1920, 1080}, 150},
                    Look{SchemeId::Night, {1920, 1080}, 150},
                    Look{SchemeId::Contrast, {1920, 1080}, 150}),
    [](const testing::TestParamInfo<Look>& info) { return lookName(info.param); });

// The mean relative luminance of what is drawn, light as it leaves the screen.
double meanLuminance(const QImage& image) {
    double sum = 0;
    QHash<QRgb, double> known;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            auto it = known.find(p);
            if (it == known.end()) it = known.insert(p, look::luminance(rgbOf(p)));
            sum += *it;
        }
    return sum / (double(image.width()) * image.height());
}

QMap<QString, QImage> pictures(SchemeId scheme, const QSize& screen = {1024, 768}) {
    testing_support::TourOptions options;
    options.screen = screen;
    options.scheme = scheme;
    QMap<QString, QImage> shots;
    testing_support::tourScreens(options, [&](const QString& name, QWidget* w) {
        shots[name] = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    return shots;
}

TEST(Night, EveryScreenSendsAFifthOfTheStandardLightOrLess) {
    const QMap<QString, QImage> standard = pictures(SchemeId::Standard);
    const QMap<QString, QImage> night = pictures(SchemeId::Night);
    ASSERT_EQ(standard.keys(), night.keys());
    for (const QString& name : standard.keys()) {
        const double day = meanLuminance(standard[name]);
        const double dark = meanLuminance(night[name]);
        std::printf("%s: mean luminance %.4f in 标准, %.4f in 夜间 (%.2f)\n", qPrintable(name), day,
                    dark, dark / day);
        EXPECT_LE(dark, day / 5) << qPrintable(name);
    }
}

// The colour that covers most of a widget, as drawn.
Rgb fillOf(const QImage& image, const QWidget* root, const QWidget* w) {
    QHash<Rgb, int> counts;
    const QRect area = QRect(w->mapTo(root, QPoint(0, 0)), w->size()).adjusted(2, 2, -2, -2);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[rgbOf(image.pixel(x, y))];
    Rgb most = 0;
    int n = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > n) {
            n = it.value();
            most = it.key();
        }
    return most;
}

struct Legend {
    QStringList names;
    QVector<Rgb> fills;
    QVector<QImage> corners;  // the top left of each label, in grey: what is seen without colour
};

// The keyboard's legend of key states as drawn, with the white of the alarm key added: the alarm
// is a key state without a label.
Legend legendOf(SchemeId scheme) {
    Legend legend;
    testing_support::TourOptions options;
    options.scheme = scheme;
    testing_support::tourScreens(options, [&](const QString& name, QWidget* w) {
        if (name != QStringLiteral("kb1-states")) return;
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const char* label : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}) {
            auto* l = w->findChild<QLabel*>(QString::fromLatin1(label));
            legend.names << l->text();
            legend.fills << fillOf(image, w, l);
            // Where a mark goes: a square of half the text's height in the corner, before the
            // text (which starts after it).
            const int side =
                std::clamp(std::min(l->fontMetrics().height() / 2, l->height() / 2), 6, 14);
            const QRect corner(l->mapTo(w, QPoint(0, 0)), QSize(side + 3, side + 3));
            QImage mask(corner.size(), QImage::Format_Grayscale8);
            const int ground = qGray(legend.fills.back());
            for (int y = 0; y < corner.height(); ++y)
                for (int x = 0; x < corner.width(); ++x)
                    mask.setPixel(
                        x, y,
                        std::abs(qGray(image.pixel(corner.topLeft() + QPoint(x, y))) - ground) > 64
                            ? 255
                            : 0);
            legend.corners << mask;
        }
        // Port 12 is in alarm (state 2) on the tour's first page: key 12.
        legend.names << QStringLiteral("警报");
        legend.fills << fillOf(image, w, w->findChild<QWidget*>(QStringLiteral("Command1_12")));
        legend.corners << QImage();
    });
    return legend;
}

TEST(Legend, KeyStatesStayApartForRedGreenColourBlindEyes) {
    using colour_vision::Vision;
    for (SchemeId id : look::kSchemes) {
        const Legend legend = legendOf(id);
        ASSERT_EQ(legend.fills.size(), 7);
        int close = 0;
        for (int i = 0; i < legend.fills.size(); ++i)
            for (int j = i + 1; j < legend.fills.size(); ++j)
                for (Vision v : {Vision::Protanopia, Vision::Deuteranopia}) {
                    const double d = colour_vision::distance(legend.fills[i], legend.fills[j], v);
                    if (d >= kApartDeltaE) continue;
                    ++close;
                    std::printf("%s legend as drawn: %s #%06X / %s #%06X under %s: ΔE2000 %.1f\n",
                                qPrintable(look::schemeName(id)), qPrintable(legend.names[i]),
                                legend.fills[i], qPrintable(legend.names[j]), legend.fills[j],
                                colour_vision::visionName(v), d);
                }
        if (id != SchemeId::Standard) {
            EXPECT_EQ(close, 0) << qPrintable(look::schemeName(id));
        }
    }
}

TEST(Legend, EachKeyStateCarriesAMarkSeenWithoutColour) {
    for (SchemeId id : {SchemeId::Night, SchemeId::Contrast}) {
        const Legend legend = legendOf(id);
        // The five states beside 空闲 each have a mark of their own shape: where each label's
        // corner stands out from its own fill in lightness alone, the shapes differ.
        for (int i = 1; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j) {
                const QImage& a = legend.corners[i];
                const QImage& b = legend.corners[j];
                int differ = 0;
                for (int y = 0; y < std::min(a.height(), b.height()); ++y)
                    for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                        differ += qGray(a.pixel(x, y)) != qGray(b.pixel(x, y));
                EXPECT_GE(differ, 6)
                    << qPrintable(look::schemeName(id)) << " " << qPrintable(legend.names[i])
                    << " / " << qPrintable(legend.names[j]);
            }
    }
}

}  // namespace
