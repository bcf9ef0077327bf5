#pragma once
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringEncoder>

// The Lotus targets: a new worksheet file of our own writing, WK1 (1-2-3
// release 2) or WK3 (release 3, one sheet). Column names fill the first row;
// numbers are number cells (WK3 keeps them in its 10-byte reals), everything
// else labels (dates as ISO text) in code page 437, the IBM PC characters that
// spreadsheet programs read Lotus labels in. A sheet has 8,192 rows and 256
// columns and a label 239 characters: more is refused, as is text outside the
// code page.
class IsamLotusTarget : public IsamFileTarget
{
public:
    enum class Release { Wk1, Wk3 };
    static constexpr int MaxRows = 8192;
    static constexpr int MaxCols = 256;
    static constexpr int MaxLabel = 239;

    IsamLotusTarget(const QString &file, Release release);
    ~IsamLotusTarget() override;

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;

    // A double as the 10-byte real of a WK3 number cell (64-bit mantissa with
    // its leading bit, 15-bit exponent biased by 16383, sign bit), little-endian.
    static QByteArray real10(double value);

private:
    void record(quint16 opcode, const QByteArray &body);
    QByteArray cellHead(int col, int row) const;
    QByteArray numberBody(int col, int row, double value) const;
    // The label record's body, or empty with *why when the text cannot be one.
    QByteArray labelBody(int col, int row, const QString &text, QString *why);
    quint16 labelOp() const;

    Release m_release;
    QFile m_file;
    QByteArray m_buffer;
    int m_nextRow = 1;
    QList<QVariant> m_row;
    QList<QByteArray> m_cells;
    QStringEncoder m_encoder;
};
