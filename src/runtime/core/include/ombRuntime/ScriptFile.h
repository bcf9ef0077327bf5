#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QString>

#include <optional>

// How every editor window reads and writes a script: UTF-16 (little- or
// big-endian, told by its byte-order mark), UTF-8 (with or without a
// byte-order mark), else Windows-1252, and written back in the encoding it was
// read in, so that a file opened and saved unedited keeps every byte. Only
// regular files are read (a named pipe would block for ever, a device never
// ends), and a file above a size bound is not read until the caller has asked
// its user.
class OMB_RUNTIME_EXPORT ScriptFile
{
public:
    // The first three keep their values: editors hold them as their own enum.
    enum class Encoding { Utf8, Utf8Bom, Windows1252, Utf16Le, Utf16Be };

    enum class Status {
        Ok,
        // The path is a folder, a pipe, a device or a socket.
        NotRegular,
        // Larger than the bound given; size() says how large.
        TooLarge,
        // It cannot be opened or read; error() has the system's reason.
        Failed,
        // It starts with a UTF-16 byte-order mark but is no UTF-16 text (an odd
        // number of bytes, as in a file cut short, or half a surrogate pair):
        // saving what could be shown would not give its bytes back.
        NotText,
    };

    // What a caller asks its user before reading more than this.
    static constexpr qint64 LargeFileBytes = qint64(256) * 1024 * 1024;

    // Reads path whole. maxBytes < 0: no bound.
    static ScriptFile read(const QString &path, qint64 maxBytes = LargeFileBytes);

    // The text in encoding; nothing when Windows-1252 cannot hold a character.
    static std::optional<QByteArray> encode(const QString &text, Encoding encoding);
    // Bytes that encode() cannot give back from the text (UTF-16 that is not
    // whole, see NotText) decode with U+FFFD where they break, and *whole is
    // set false, with *problem (when given) saying what is wrong.
    static QString decode(
        const QByteArray &bytes, Encoding *encoding = nullptr, bool *whole = nullptr, QString *problem = nullptr);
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
