#include "qt_printer.h"

#include <QPrinterInfo>
#include <QTextOption>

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
    if (!painter_.begin(printer_.get())) {
        printer_.reset();
        return pdfPath_.isEmpty() ? PrintStatus::NoPrinter : PrintStatus::Failed;
    }
    return PrintStatus::Ok;
}

bool QtPrinter::newPage() { return printer_ && painter_.isActive() && printer_->newPage(); }

double QtPrinter::toDevice(int twips) const {
    return twips * printer_->resolution() / kTwipsPerInch;
}

void QtPrinter::drawText(int xTwips, int yTwips, const PrintFont& font, const QString& text) {
    if (!painter_.isActive()) return;
    QFont face(kPrintFamily);
    face.setPointSizeF(font.points);
    face.setBold(font.bold);
    face.setUnderline(font.underline);
    painter_.setFont(face);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(toDevice(kPrintTabTwips));
    const QRectF box(toDevice(xTwips), toDevice(yTwips), painter_.device()->width(),
                     toDevice(static_cast<int>(font.points * 40)));
    painter_.drawText(box, text, option);
}

PrintStatus QtPrinter::end() {
    if (!printer_) return PrintStatus::Failed;
    const bool ended = painter_.isActive() && painter_.end();
    const QPrinter::PrinterState state = printer_->printerState();
    printer_.reset();
    if (!ended || state == QPrinter::Aborted || state == QPrinter::Error)
        return PrintStatus::Failed;
    return PrintStatus::Ok;
}

}  // namespace platform
