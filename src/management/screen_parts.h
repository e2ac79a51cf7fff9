// Small behaviours the management screens share: digit masking, typing limits, clickable labels.
#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace management {

// Whether the text is a non-empty run of the digits 0..9.
bool isDigitsOnly(const QString& text);

// From now on the box shows a text of digits only as one "*" per character and any other text
// (a message such as "密码错误") in clear. Call after the box's colours are set.
void maskDigitsOnly(QLineEdit* box);

// Limits what the user can type to maxLength characters while a longer text set by the screen
// stays whole (so a value the switch reported is never cut short by showing it).
void limitTyping(QLineEdit* box, int maxLength);

// Runs the action when the widget is clicked with the left mouse button.
void onClick(QWidget* widget, std::function<void()> action);

}  // namespace management
