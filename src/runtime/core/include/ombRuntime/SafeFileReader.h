#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QString>

// How every file the program reads by a name the user gave or a setting holds
// is read (scripts, grid report files, layouts, flow charts, saved recordsets,
// pictures, the editor's class lists): the name passes SafePath's rule (no
// NUL, nothing the kernel would read as another name), the open never waits
// (O_NONBLOCK: a named pipe would hold it until a writer comes, for ever), only
// a regular file is read (a device never ends, a folder holds no bytes), and a
// file above a size bound is not read. Every refusal names the reason (a file
// too large: its size and the bound, in bytes too).
class OMB_RUNTIME_EXPORT SafeFileReader
{
public:
    enum class Status {
        Ok,
        // The name cannot be handed to the system as it stands (empty, a NUL).
        BadName,
        // A folder, a pipe, a device or a socket.
        NotRegular,
        // Larger than the bound given; size() says how large.
        TooLarge,
        // It cannot be opened or read; reason() has the system's words.
        Failed,
    };

    // The bound a reader holds a file to unless it asks for another.
    static constexpr qint64 DefaultMaxBytes = qint64(256) * 1024 * 1024;

    // Reads path whole. maxBytes < 0: no bound.
    static SafeFileReader read(const QString &path, qint64 maxBytes = DefaultMaxBytes);

    Status status() const { return m_status; }
    bool ok() const { return m_status == Status::Ok; }
    const QByteArray &bytes() const { return m_bytes; }
    qint64 size() const { return m_size; }
    // Why it was not read, without the file's name ("No such file or directory").
    const QString &reason() const { return m_reason; }
    // "Cannot open "<path>": <reason>" and the like; empty when ok().
    const QString &error() const { return m_error; }

private:
    Status m_status = Status::Failed;
    QByteArray m_bytes;
    qint64 m_size = 0;
    QString m_reason;
    QString m_error;
};
