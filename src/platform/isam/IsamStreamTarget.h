#pragma once
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QFile>

// A folder target written as one UTF-8 text file per table (HTML, text): the
// file is made by createTable() through open(), rows are gathered in a buffer
// and written in large pieces, and finish() makes sure every byte reached the
// disk.
class IsamStreamTarget : public IsamFileTarget
{
public:
    ~IsamStreamTarget() override;
    bool finish() override;

protected:
    IsamStreamTarget(const QString &folder, QStringList suffixes, bool byteOrderMark);
    // Makes the file (with the byte-order mark when asked); false with the
    // reason in error().
    bool openFile();
    bool isOpen() const { return m_file.isOpen(); }
    QByteArray &buffer() { return m_buffer; }
    // Writes the buffer out once it is large.
    void rowWritten();
    // What goes last, before the file is closed.
    virtual QByteArray trailer() const { return {}; }

private:
    bool writeBuffer();
    // Why the file failed, and how much of the export it keeps.
    QString writeFailure(const QString &why) const;

    QFile m_file;
    QByteArray m_buffer;
    bool m_byteOrderMark;
    // Rows whose every byte reached the file, before any write failed.
    qint64 m_rowsInFile = 0;
    bool m_writable = true;
};
