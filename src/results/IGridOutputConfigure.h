#pragma once
#include <QString>

class PrintPreview;

// The print configuration dialog of a result grid ("Configure Grid Report
// Printing"): margins, paper, orientation, title, page numbers and the
// statement text. Confirmed, it has set up the preview's print document and
// started it; the caller then renders the grid into it.
class IGridOutputConfigure
{
public:
    struct Result
    {
        // False for Cancel and for the close box alike: nothing was started.
        bool confirmed = false;
        // 0 is "Screen": the preview is shown.
        int route = 0;
    };
    virtual ~IGridOutputConfigure() = default;
    // Shows the dialog modally and returns once it has been hidden.
    virtual Result configure(PrintPreview &preview, const QString &sqlText, const QString &caption) = 0;
};
