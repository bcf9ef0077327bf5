// The bytes are Query/400 source (Query Manager lines as RTVQMQRY writes them),
// one line per line feed, turned into SQL with both catalog separators.
#include "QMParse.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    (void)QMParse::toSql(lines, QStringLiteral("."));
    (void)QMParse::toSql(lines, QStringLiteral("/"));
    return 0;
}
