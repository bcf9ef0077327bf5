// The bytes are a script file as the editor windows open it (routine editor
// files *.SQLP, SQL scripts): read from a real file, it decodes to the same text
// as the bytes in memory, and written back unedited in the encoding it was read
// in, it gives the same bytes again. UTF-16 that is not whole (an odd byte count,
// half a surrogate pair) is refused with a reason instead.
#include "FuzzSupport.h"
#include <ombRuntime/ScriptFile.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ScriptFile::Encoding encoding = ScriptFile::Encoding::Utf8;
    bool whole = true;
    QString problem;
    const QString text = ScriptFile::decode(bytes, &encoding, &whole, &problem);
    const bool utf16 = encoding == ScriptFile::Encoding::Utf16Le || encoding == ScriptFile::Encoding::Utf16Be;
    if (!whole && (!utf16 || problem.isEmpty()))
        abort();
    const std::optional<QByteArray> again = ScriptFile::encode(text, encoding);
    if (whole && (!again || *again != bytes))
        abort();

    const QString path = FuzzSupport::scratchPath("fuzz_scriptfile", "in.SQLP");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    const ScriptFile read = ScriptFile::read(path);
    if (!whole) {
        if (read.status() != ScriptFile::Status::NotText || !read.error().contains(problem))
            abort();
        return 0;
    }
    if (!read.ok() || read.text() != text || read.encoding() != encoding)
        abort();
    // Too small a bound refuses the file and says how large it is.
    if (size > 0) {
        const ScriptFile bounded = ScriptFile::read(path, qint64(size) - 1);
        if (bounded.status() != ScriptFile::Status::TooLarge || bounded.size() != qint64(size))
            abort();
    }
    const QString out = FuzzSupport::scratchPath("fuzz_scriptfile", "out.SQLP");
    if (!ScriptFile::write(out, read.text(), read.encoding()))
        abort();
    QFile written(out);
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != bytes)
        abort();
    return 0;
}
