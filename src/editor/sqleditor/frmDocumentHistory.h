#pragma once
#include <QString>
#include <QtGlobal>

namespace omb {
class FlexGrid;
}

// The run history of an SQL editor on its grid: one header row "Time",
// "Action", "Data", then one row per logged event, written as one text with TAB
// between the cells.
//
// Rows are only ever appended (or all cleared), so fitting row heights and
// column widths looks at the rows added since the last fit: a batch of
// thousands of statements stays linear.
class frmDocumentHistory
{
public:
    // Windows colour values (red in the low byte).
    static constexpr quint32 Blue = 16711680;
    static constexpr quint32 Red = 255;
    static constexpr quint32 White = 16777215;

    explicit frmDocumentHistory(omb::FlexGrid *grid);

    // Back to the header row alone, with the column alignments.
    void reset();
    // Appends "HH:MM:SS", the action and the data; returns the new row.
    int addRow(const QString &action, const QString &data);
    // Colours the Time and Action cells of a row.
    void colourRow(int row, quint32 back, quint32 fore);
    // Fits the heights of the rows added since the last fit to their text.
    void fitRowHeights();
    // Widens the three columns to the texts added since the last fit.
    void fitColumns();
    void showLastRow();

    int rowCount() const;
    QString cellText(int row, int col) const;

    static QString timeStamp();

private:
    omb::FlexGrid *m_grid;
    int m_heightsFittedTo = 0;
    int m_widthsFittedTo = 0;
};
