// `duihua4`: the exit dialog that ends the program only on the switch password (or, before the
// switch has reported it, on the identification service code), never with call records only in
// memory.
#pragma once

#include <QDialog>
#include <functional>

#include "link/switch_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace shell {

// The identification service code as the installation keeps it.
struct ServiceCodeCheck {
    std::function<bool()> isSet;
    std::function<bool(const QString& entry)> matches;
};

// What must happen to queued call records before the program may end.
struct ExitRecords {
    // Writes what is queued (to huadan.dat, else to the pending file beside it); returns how many
    // records are still only in memory.
    std::function<int()> secure;
    // Saves the records still in memory to the file the user chose; true when they are there.
    std::function<bool(const QString& path)> saveTo;
    // Where the chooser starts.
    QString directory;
};

class ExitDialog final : public QDialog {
    Q_OBJECT
  public:
    // end runs when the entry is right and no record is only in memory; the password is read from
    // the state at each try.
    ExitDialog(const switchlink::SwitchState& state, std::function<void()> end,
               QWidget* parent = nullptr);

    void setServiceCodeCheck(ServiceCodeCheck check) { serviceCode_ = std::move(check); }
    void setExitRecords(ExitRecords records) { records_ = std::move(records); }
    // Asks where to save records that cannot be written; returns the chosen path or empty.
    void setSaveChooser(std::function<QString(QWidget*, const QString&)> chooser) {
        chooseSavePath_ = std::move(chooser);
    }

    static constexpr int kWidthTwips = 3345;
    static constexpr int kHeightTwips = 2145;

    static inline const QString kReadSwitchFirstText =
        QStringLiteral("未读取交换机数据：请先读取数据，或输入识别服务码");
    static inline const QString kNoWayOutText =
        QStringLiteral("未读取交换机数据，且未设识别服务码：请先读取数据");
    // "%1条话单无法写入，退出将丢失，请另存"
    static QString unsavedRecordsText(int count);
    static inline const QString kSaveFailedText = QStringLiteral("另存失败，请换一个位置");

  signals:
    // An entry that does not end the program.
    void refused();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void confirm();
    bool entryIsRight(const QString& entry);
    void endWhenRecordsAreSafe();
    void saveElsewhere();
    void say(const QString& text);

    const switchlink::SwitchState& state_;
    std::function<void()> end_;
    ServiceCodeCheck serviceCode_;
    ExitRecords records_;
    std::function<QString(QWidget*, const QString&)> chooseSavePath_;
    QLineEdit* entry_;
    QPushButton* confirm_;
    QLabel* message_;
    QPushButton* saveAs_;
};

}  // namespace shell
