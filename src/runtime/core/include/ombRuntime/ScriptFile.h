#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QString>

#include <optional>

// How every editor window reads and writes a script: UTF-8 (with or without a
// byte-order mark), else Windows-1252, and written back in the encoding it was
// read in, so that a file opened and saved unedited keeps every byte. Only
// regular files are read (a named pipe would block for ever, a device never
// ends), and a file above a size bound is not read until the caller has asked
// its user.
class OMB_RUNTIME_EXPORT ScriptFile
{
public:
    enum class Encoding { Utf8, Utf8Bom, Windows1252 };

    enum class Status {
        Ok,
        // The path is a folder, a pipe, a device or a socket.
        NotRegular,
        // Larger than the bound given; size() says how large.
        TooLarge,
        // It cannot be opened or read; error() has the system's reason.
        Failed,
    };

    // What a caller asks its user before reading more than this.
    static constexpr qint64 LargeFileBytes = qint64(256) * 1024 * 1024;

    // Reads path whole. maxBytes < 0: no bound.
    static ScriptFile read(const QString &path, qint64 maxBytes = LargeFileBytes);

    // The text in encoding; nothing when Windows-1252 cannot hold a character.
    static std::optional<QByteArray> encode(const QString &text, Encoding encoding);
    static QString decode(const QByteArray &bytes, Encoding *encoding = nullptr);
    // Through SafeFileWriter: the old file stays whole when anything fails.
    // On failure error (when given) says why.
    static bool write(const QString &path, const QString &text, Encoding encoding, QString *error = nullptr);

    static QString encodingName(Encoding encoding);

    Status status() const { return m_status; }
    bool ok() const { return m_status == Status::Ok; }
    const QString &text() const { return m_text; }
    Encoding encoding() const { return m_encoding; }
    qint64 size() const { return m_size; }
    // "Cannot open "<path>": <reason>" and the like; empty when ok().
    const QString &error() const { return m_error; }

private:
    Status m_status = Status::Failed;
    QString m_text;
    Encoding m_encoding = Encoding::Utf8;
    qint64 m_size = 0;
    QString m_error;
};
