// The settings hub's 显示 panel: the display scheme (标准, 夜间, 高对比度) and the text size, each
// applied to the whole console at once and kept in console.ini [display].
#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "look/scheme.h"
#include "shell/console_context.h"

class QLabel;
class QPushButton;

namespace management {

class DisplayPanel final : public QWidget {
  public:
    DisplayPanel(shell::ConsoleContext& context, QWidget* parent);

    // Marks the scheme and text size in use and says what the panel does.
    void fill();
    // Puts the focus on the scheme in use, when the panel was opened from the keyboard.
    void focusChosen();

    void chooseScheme(look::SchemeId scheme);
    // Refuses, and says so, a size whose text this screen cannot show whole.
    void chooseTextSize(int percent);
    QString note() const;

    static inline const QString kPanelText =
        QStringLiteral("选定后立即生效，并保存在console.ini中");
    static inline const QString kNotSavedText =
        QStringLiteral("已生效，但无法保存到console.ini，重新启动后不再保持");
    // "文字大小200%在此屏幕（1024×768）上放不下，未改用"
    static QString tooLargeText(int percent, const QSize& screen);

  private:
    void save();
    void showChosen();

    shell::ConsoleContext& context_;
    std::array<QPushButton*, look::kSchemeCount> schemes_{};
    std::array<QPushButton*, look::kTextSizes.size()> sizes_{};
    QLabel* note_ = nullptr;
};

}  // namespace management
