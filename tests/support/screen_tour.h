// Every screen and dialog of the console over a switch that has been read, built one after another
// at a chosen screen size: for the gallery's pictures and for tests that look at all of them.
#pragma once

#include <QSize>
#include <QString>
#include <functional>

#include "look/scheme.h"

class QWidget;

namespace testing_support {

struct TourOptions {
    QSize screen{1024, 768};
    // Where the overview says the data live; the run's temporary directory when empty.
    QString shownDataDir;
    look::SchemeId scheme = look::SchemeId::Standard;
    int textSize = 100;
};

// Builds each screen and dialog, lets it settle (workers, posted events) and hands it to visit
// while it is shown; the widget lives until visit returns. Names are the form names ("kb1",
// "fomf6", "exitDialog", ...); the keyboard in service, with every key state, lamp and a waiting
// call, is "kb1-states", the whole main window "MDIForm1".
void tourScreens(const TourOptions& options,
                 const std::function<void(const QString& name, QWidget* widget)>& visit);

}  // namespace testing_support
