/*
 * Turns twip positions and tabbed text into painting on a QPrinter. begin() creates the printer
 * and starts the painter on it, newPage() and drawText() do nothing unless that painter is active,
 * and end() finishes the painter before releasing the printer. Font metrics are kept between lines
 * and dropped at each begin() and page change.
 */
#include "qt_printer.h"

#include <QFontMetricsF>
#include <QPrinterInfo>
#include <QStringList>
#include <cmath>

namespace platform {

namespace {

constexpr double kTwipsPerInch = 1440.0;

}  // namespace

QtPrinter::QtPrinter(QString pdfPath) : pdfPath_(std::move(pdfPath)) {}

QtPrinter::~QtPrinter() {
    if (painter_.isActive()) painter_.end();
}

PrintStatus QtPrinter::begin() {
    if (pdfPath_.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return PrintStatus::NoPrinter;
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdfPath_);
    }
    printer_->setDocName(QStringLiteral("话单"));
    // A newly begun painter does not keep the earlier font, so empty metrics make drawText() set
    // it again even when it equals currentFont_.
    metrics_.reset();
    if (!painter_.begin(printer_.get())) {
        printer_.reset();
        return PrintStatus::Failed;
    }
    return PrintStatus::Ok;
}

bool QtPrinter::newPage() {
    metrics_.reset();
    return printer_ && painter_.isActive() && printer_->newPage();
}

double QtPrinter::toDevice(int twips) const {
    // At 1200 dots per inch, 720 twips give 720 * 1200 / 1440 = 600 dots. Needs a live printer_.
    return twips * printer_->resolution() / kTwipsPerInch;
}

void QtPrinter::drawText(int xTwips, int yTwips, const PrintFont& font, const QString& text) {
    if (!painter_.isActive()) return;
    if (!(font == currentFont_) || !metrics_) {
        QFont face(kPrintFamily);
        face.setPointSizeF(font.points);
        face.setBold(font.bold);
        face.setUnderline(font.underline);
        painter_.setFont(face);
        metrics_.emplace(face, painter_.device());
        currentFont_ = font;
    }
    const QFontMetricsF& metrics = *metrics_;
    // Tabs are expanded here: each piece starts at the next tab stop after the one before.
    const double left = toDevice(xTwips);
    // QPainter places text by its baseline, so the ascent is added to the requested top edge.
    const double top = toDevice(yTwips) + metrics.ascent();
    const double tab = toDevice(kPrintTabTwips);
    double x = left;
    const QStringList pieces = text.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // With stops 1200 dots apart, a piece ending 1500 from the left edge continues at 2400;
        // one ending exactly at 1200 also moves on to 2400.
        if (i > 0) x = left + (std::floor((x - left) / tab) + 1) * tab;
        painter_.drawText(QPointF(x, top), pieces[i]);
        x += metrics.horizontalAdvance(pieces[i]);
    }
}

PrintStatus QtPrinter::end() {
    if (!printer_) return PrintStatus::Failed;
    const bool ended = painter_.isActive() && painter_.end();
    // Read once the painter has ended the job, and before the printer object is destroyed.
    const QPrinter::PrinterState state = printer_->printerState();
    printer_.reset();
    if (!ended || state == QPrinter::Aborted || state == QPrinter::Error)
        return PrintStatus::Failed;
    return PrintStatus::Ok;
}

}  // namespace platform
