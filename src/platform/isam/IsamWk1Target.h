#pragma once
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringEncoder>

// The Lotus target (both Lotus entries): a new WK1 worksheet of our own
// writing, which 1-2-3 release 2 and later read (release 3 reads WK1 as well;
// WK3 itself is not written). Column names fill the first row; numbers are
// number cells, everything else labels (dates as ISO text) in code page 437,
// the IBM PC characters that spreadsheet programs read WK1 labels in. A WK1
// sheet has 8,192 rows and 256 columns and a label 239 characters: more is
// refused, as is text outside the code page.
class IsamWk1Target : public IsamFileTarget
{
public:
    static constexpr int MaxRows = 8192;
    static constexpr int MaxCols = 256;
    static constexpr int MaxLabel = 239;

    explicit IsamWk1Target(const QString &file);
    ~IsamWk1Target() override;

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;

private:
    void record(quint16 opcode, const QByteArray &body);
    static QByteArray cellHead(int col, int row);
    // The label record's body, or empty with *why when the text cannot be one.
    QByteArray labelBody(int col, int row, const QString &text, QString *why);

    QFile m_file;
    QByteArray m_buffer;
    int m_nextRow = 1;
    QList<QVariant> m_row;
    QList<QByteArray> m_cells;
    QStringEncoder m_encoder;
};
