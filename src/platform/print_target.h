// A printer seen as pages of text lines placed in twips from the top left of the printable area.
#pragma once

#include <QString>

namespace platform {

struct PrintFont {
    double points = 12.0;
    bool bold = false;
    bool underline = false;
    bool operator==(const PrintFont&) const = default;
};

// Cancelled: the user stopped the run; what was drawn so far was ended as a document.
enum class PrintStatus { Ok, NoPrinter, Failed, Cancelled };

// Tab characters in a printed line advance to the next multiple of this distance from the
// line's own left edge (one inch).
constexpr int kPrintTabTwips = 1440;

class PrintTarget {
  public:
    virtual ~PrintTarget() = default;
    // Starts a document on its first page; NoPrinter when there is no printer to print on.
    virtual PrintStatus begin() = 0;
    virtual bool newPage() = 0;
    // One line of text whose top left corner is at (x, y).
    virtual void drawText(int xTwips, int yTwips, const PrintFont& font, const QString& text) = 0;
    // Ends the document and hands it to the printer; Failed when the job was aborted or lost.
    virtual PrintStatus end() = 0;
};

}  // namespace platform
