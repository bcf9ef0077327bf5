#pragma once
#include "IsamFileTarget.h"

#include <QByteArray>

#include <memory>

class SafeFileWriter;

// A folder target written as one UTF-8 text file per table (HTML, text): the
// file is begun by createTable() through openFile() beside its name, rows are
// gathered in a buffer and written in large pieces, and finish() puts the file
// in place once every byte reached the disk. A failed write ends the export
// and makes no file.
class IsamStreamTarget : public IsamFileTarget
{
public:
    ~IsamStreamTarget() override;
    bool finish() override;
    void discard() override;
    // Every value is text here: NaN and the infinities as the grid shows
    // them, and any value its column's type does not hold (a date column's
    // "infinity", a text SQLite keeps in a number column).
    bool keepsNonFinite(int, double) const override { return true; }
    bool fieldsAreText() const override { return true; }

protected:
    IsamStreamTarget(const QString &folder, QStringList suffixes, bool byteOrderMark);
    // Makes the file (with the byte-order mark when asked); false with the
    // reason in error().
    bool openFile();
    bool isOpen() const { return m_writer != nullptr; }
    QByteArray &buffer() { return m_buffer; }
    // Writes the buffer out once it is large.
    void rowWritten();
    // What goes last, before the file is closed.
    virtual QByteArray trailer() const { return {}; }

private:
    bool writeBuffer();
    // Why the file failed; the file is not made.
    bool writeFailure(const QString &why);

    std::unique_ptr<SafeFileWriter> m_writer;
    QByteArray m_buffer;
    bool m_byteOrderMark;
};
