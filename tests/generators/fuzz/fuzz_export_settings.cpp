// The bytes are the settings of one export: a type byte, then the folder, the
// database file and the table name, separated by NUL bytes, then the bytes of a
// target file that is already there. The connection texts keep exactly the
// settings a plain folder gives them (a name can add none), and asking whether
// the target opens and holds the table reads that file without harm.
#include "FuzzSupport.h"
#include "ombExportWiz.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The keys of a connection text as an ODBC or OLE DB reader splits it: braces
// quote a value, "}}" inside them is one brace.
QStringList keys(const QString &text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        out << text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        if (i < n && text.at(i) == QLatin1Char('{')) {
            for (++i; i < n; ++i) {
                if (text.at(i) == QLatin1Char('}')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        }
        while (i < n && text.at(i) != QLatin1Char(';'))
            ++i;
        ++i;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int type = data[0] % (ombExportWiz::NoType + 1);
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    QList<QByteArray> parts = rest.split('\0');
    while (parts.size() < 4)
        parts << QByteArray();
    const QString folder = QString::fromUtf8(parts.at(0));
    const QString file = QString::fromUtf8(parts.at(1));
    const QString table = QString::fromUtf8(parts.at(2));
    const QByteArray content = rest.mid(parts.at(0).size() + parts.at(1).size() + parts.at(2).size() + 3);

    ombExportWiz wiz;
    wiz.setExportType(type);
    (void)wiz.GetFileFilter(type);
    ombExportWiz plain;
    plain.setExportType(type);
    plain.setExportCatalogue(QStringLiteral("folder"));
    plain.setExportFileName(QStringLiteral("file"));
    wiz.setExportCatalogue(folder);
    wiz.setExportFileName(file);
    wiz.setExportTableName(table);
    if (keys(wiz.ProviderString()) != keys(plain.ProviderString())
        || keys(wiz.ProviderStringDB(file)) != keys(plain.ProviderStringDB(QStringLiteral("file"))))
        abort();

    // A target that is already there, read as the export type reads it.
    const QString dir = QFileInfo(FuzzSupport::scratchPath("fuzz_exportsettings", "target.db")).path();
    QFile target(QDir(dir).filePath(QStringLiteral("target.db")));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    target.write(content);
    target.close();
    ombExportWiz existing;
    existing.setExportType(type);
    existing.setExportCatalogue(dir);
    existing.setExportFileName(QStringLiteral("target.db"));
    (void)existing.DatabaseExists(QStringLiteral("target.db"), QString(), QString());
    (void)existing.TableExists(table);
    return 0;
}
