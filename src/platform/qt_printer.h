// The print target on QPrinter: the system's default printer, or a PDF file instead.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <memory>
#include <optional>

#include "print_target.h"

namespace platform {

// A Song-style face whose PDF text extracts as the characters printed.
inline const QString kPrintFamily = QStringLiteral("AR PL UMing CN");

class QtPrinter final : public PrintTarget {
  public:
    // An empty pdfPath prints on the default printer.
    explicit QtPrinter(QString pdfPath = {});
    ~QtPrinter() override;

    PrintStatus begin() override;
    bool newPage() override;
    void drawText(int xTwips, int yTwips, const PrintFont& font, const QString& text) override;
    PrintStatus end() override;

  private:
    double toDevice(int twips) const;

    QString pdfPath_;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    // The font last set on the painter; lines mostly share one.
    PrintFont currentFont_;
    std::optional<QFontMetricsF> metrics_;
};

}  // namespace platform
