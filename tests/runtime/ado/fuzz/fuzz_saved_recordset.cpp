// The bytes are a saved recordset (AdoRecordset::Save's XML) as Open with
// adCmdFile reads it from a real file: the reader either reads it or refuses it
// with an OmbError. What it reads the recordset saves again, and that file is
// read back with the same fields, rows and NULLs, and saved again to the same
// bytes. The reader and the value types are compiled in, instrumented; the
// recordset and its writer are the runtime's own.
#include "AdoPersisted.h"
#include "FuzzSupport.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The recordset the file opens as, saved to another file; the saved bytes.
QByteArray savedAgain(const QString &from, const QString &to)
{
    QFile::remove(to);
    auto rs = AdoRecordset::create();
    rs->Open(from, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
    rs->Save(to, adPersistXML);
    return readFile(to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString path = FuzzSupport::scratchPath("fuzz_saved_recordset", "in.xml");
    const QString saved = FuzzSupport::scratchPath("fuzz_saved_recordset", "saved.xml");
    const QString again = FuzzSupport::scratchPath("fuzz_saved_recordset", "again.xml");
    if (!writeFile(path, bytes))
        return 0;
    AdoPersisted first;
    try {
        first = readPersistedXml(path);
    } catch (const OmbError &) {
        return 0;
    }
    // Read, it is saved; no file the recordset saves is refused by its reader.
    try {
        const QByteArray once = savedAgain(path, saved);
        const AdoPersisted back = readPersistedXml(saved);
        if (back.fields.size() != first.fields.size() || back.rows.size() != first.rows.size())
            abort();
        for (size_t r = 0; r < first.rows.size(); ++r)
            for (qsizetype c = 0; c < first.fields.size(); ++c)
                if (omb::isDbNull(first.rows[r].value(c)) != omb::isDbNull(back.rows[r].value(c)))
                    abort();
        if (savedAgain(saved, again) != once)
            abort();
    } catch (const OmbError &e) {
        std::fprintf(stderr, "the saved file is refused: %s\n", qPrintable(e.description()));
        abort();
    }
    return 0;
}
