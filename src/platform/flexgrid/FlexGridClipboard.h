#pragma once
#include "FlexCellRange.h"

#include <QString>

namespace omb {

class FlexGridModel;

// The grid's cells as clipboard text and as an HTML table, and pasting text back.
// Texts go as they are stored, not as shown, so that a copy pastes back unchanged.
class FlexGridClipboard
{
public:
    explicit FlexGridClipboard(FlexGridModel &model);

    // Cells of a row separated by TAB, rows by CR; hidden rows and columns are included.
    QString clipText(const FlexCellRange &range) const;
    // Pastes TAB/CR text into the selection starting at its top-left cell.
    void setClip(const QString &text);
    // An HTML table of the block: row 0 texts as headings, then the rows (texts as they stand).
    QString htmlTable(const FlexCellRange &range) const;

private:
    FlexGridModel &m_model;
};

} // namespace omb
