#pragma once
#include "IsamCodePage.h"
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QList>

#include <memory>

class SafeFileWriter;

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
    void discard() override;
    // A cell holds a text as well as a number: NaN and the infinities are
    // texts as the grid shows them.
    bool keepsNonFinite(int, double) const override { return true; }
    bool cellsTakeText() const override { return true; }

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
    // Ends the export: the file is not made, with the reason in error().
    bool writeFailed(const QString &why);
    // Writes bytes at the file's end, or at `offset`; false with the system's
    // reason in *why.
    bool writeBytes(const QByteArray &bytes, QString *why, qint64 offset = -1);
    void closeFile();

    Release m_release;
    // The worksheet is written beside its name and put in place by finish().
    std::unique_ptr<SafeFileWriter> m_writer;
    int m_fd = -1;
    QByteArray m_buffer;
    int m_nextRow = 1;
    QList<QVariant> m_row;
    QList<QByteArray> m_cells;
    IsamCodePage m_codePage;
};
