#pragma once
#include <ombGridReport/ombGridReportExport.h>

#include <QString>
#include <QtGlobal>

// The grid operations that laying a report's columns onto a grid needs, so
// that the model stays free of any widget library. Rows and columns count from
// 0, row 0 being the heading row; colours are Windows colour values (red in the
// low byte); widths are twips; alignment, line-style and data-type codes are
// the grid's own codes that the report keeps.
class OMB_GRIDREPORT_EXPORT ombGridTarget
{
public:
    virtual ~ombGridTarget();

    // Empties every cell (text and formatting); keeps rows and columns.
    virtual void clear() = 0;
    virtual void setCols(int cols) = 0;
    virtual void setRows(int rows) = 0;
    virtual void setCellFontBold(int row1, int col1, int row2, int col2, bool bold) = 0;
    virtual void setBackColor(qint32 winColor) = 0;
    virtual void setBackColorAlt(qint32 winColor) = 0;
    virtual void setForeColor(qint32 winColor) = 0;
    virtual void setBackColorFixed(qint32 winColor) = 0;
    virtual void setForeColorFixed(qint32 winColor) = 0;
    virtual void setGridLines(int style) = 0;
    virtual void setGridLinesFixed(int style) = 0;
    virtual void setTextMatrix(int row, int col, const QString &text) = 0;
    virtual void setCellAlignment(int row, int col, int alignment) = 0;
    virtual void setColAlignment(int col, int alignment) = 0;
    virtual void setColDataType(int col, int dataType) = 0;
    virtual void setColKey(int col, const QString &key) = 0;
    // The widest a column may become when its width is fitted to its texts.
    virtual void setColWidthMax(int twips) = 0;
    // Fits the widths of columns col1..col2 to their texts plus extraTwips.
    virtual void autoSize(int col1, int col2, int extraTwips) = 0;
};
