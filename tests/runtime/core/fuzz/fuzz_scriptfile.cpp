// The bytes are a script file as the editor windows open it (routine editor
// files *.SQLP, SQL scripts): read from a real file, it decodes to the same text
// as the bytes in memory, and written back unedited in the encoding it was read
// in, it gives the same bytes again.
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
    const QString text = ScriptFile::decode(bytes, &encoding);
    const std::optional<QByteArray> again = ScriptFile::encode(text, encoding);
    if (!again || *again != bytes)
        abort();

    const QString path = FuzzSupport::scratchPath("fuzz_scriptfile", "in.SQLP");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    const ScriptFile read = ScriptFile::read(path);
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
