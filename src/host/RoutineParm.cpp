/*
 * Maps a routine parameter's catalog type text to a kind, and the kind back to a type for SQL
 * text. kindOf looks the trimmed text up in a fixed table. sqlType chooses by kind whether to add
 * nothing, a length, or a precision and scale taken from the parameter's catalog values, each null
 * value reading as empty through HostCatalogQuery::text.
 */
#include "RoutineParm.h"

#include "HostCatalogQuery.h"

#include <QHash>

RoutineParm::Kind RoutineParm::kindOf(const QString &dataType)
{
    // Built on first call; several catalog spellings share a kind, for example INT and INTEGER map
    // to Integer, and FLOAT and DOUBLE PRECISION map to Double.
    static const QHash<QString, Kind> kinds {
        { QStringLiteral("SMALLINT"), Kind::SmallInt },
        { QStringLiteral("INTEGER"), Kind::Integer },
        { QStringLiteral("INT"), Kind::Integer },
        { QStringLiteral("BIGINT"), Kind::BigInt },
        { QStringLiteral("DECIMAL"), Kind::Decimal },
        { QStringLiteral("DEC"), Kind::Decimal },
        { QStringLiteral("NUMERIC"), Kind::Numeric },
        { QStringLiteral("REAL"), Kind::Real },
        { QStringLiteral("DOUBLE"), Kind::Double },
        { QStringLiteral("DOUBLE PRECISION"), Kind::Double },
        { QStringLiteral("FLOAT"), Kind::Double },
        { QStringLiteral("CHAR"), Kind::Char },
        { QStringLiteral("CHARACTER"), Kind::Char },
        { QStringLiteral("VARCHAR"), Kind::VarChar },
        { QStringLiteral("CHARACTER VARYING"), Kind::VarChar },
        { QStringLiteral("CLOB"), Kind::Clob },
        { QStringLiteral("CHARACTER LARGE OBJECT"), Kind::Clob },
        { QStringLiteral("GRAPHIC"), Kind::Graphic },
        { QStringLiteral("VARG"), Kind::VarGraphic },
        { QStringLiteral("VARGRAPHIC"), Kind::VarGraphic },
        { QStringLiteral("GRAPHIC VARYING"), Kind::VarGraphic },
        { QStringLiteral("DBCLOB"), Kind::DbClob },
        { QStringLiteral("DOUBLE-BYTE CHARACTER LARGE OBJECT"), Kind::DbClob },
        { QStringLiteral("BLOB"), Kind::Blob },
        { QStringLiteral("BINARY LARGE OBJECT"), Kind::Blob },
        { QStringLiteral("BINARY"), Kind::Binary },
        { QStringLiteral("VARBIN"), Kind::VarBinary },
        { QStringLiteral("VARBINARY"), Kind::VarBinary },
        { QStringLiteral("BINARY VARYING"), Kind::VarBinary },
        { QStringLiteral("DATE"), Kind::Date },
        { QStringLiteral("TIME"), Kind::Time },
        { QStringLiteral("TIMESTMP"), Kind::Timestamp },
        { QStringLiteral("TIMESTAMP"), Kind::Timestamp },
    };
    // Matching is exact after trimming, so lower case or an unlisted spelling such as "integer"
    // gives Other.
    return kinds.value(dataType.trimmed(), Kind::Other);
}

QString RoutineParm::nameText() const
{
    // A null name reads as an empty string.
    return HostCatalogQuery::text(name);
}

QString RoutineParm::sqlType() const
{
    const auto sized = [this](const char *type) {
        const QString n = HostCatalogQuery::text(length);
        // Length 10 gives "CHAR(10)"; a null length gives plain "CHAR", without the trailing blank
        // that plain adds.
        return n.isEmpty() ? QString::fromLatin1(type) : QStringLiteral("%1(%2)").arg(QLatin1String(type), n);
    };
    const auto exact = [this](const char *type) {
        const QString p = HostCatalogQuery::text(precision);
        if (p.isEmpty())
            return QString::fromLatin1(type);
        const QString s = HostCatalogQuery::text(scale);
        // Precision 9 and scale 2 give "DECIMAL(9,2)"; a null scale counts as 0 and gives
        // "DECIMAL(9,0)".
        return QStringLiteral("%1(%2,%3)").arg(QLatin1String(type), p, s.isEmpty() ? QStringLiteral("0") : s);
    };
    // Types without a size keep the blank after them that the declarations have always carried.
    const auto plain = [](const char *type) { return QString::fromLatin1(type) + QLatin1Char(' '); };
    // Each kind has one written form, so spellings that kindOf folds together, such as FLOAT and
    // DOUBLE, come out the same.
    switch (kind()) {
    case Kind::SmallInt:
        return plain("SMALLINT");
    case Kind::Integer:
        return plain("INTEGER");
    case Kind::BigInt:
        return plain("BIGINT");
    case Kind::Real:
        return plain("REAL");
    case Kind::Double:
        return plain("DOUBLE");
    case Kind::Date:
        return plain("DATE");
    case Kind::Time:
        return plain("TIME");
    case Kind::Timestamp:
        return plain("TIMESTAMP");
    case Kind::Decimal:
        return exact("DECIMAL");
    case Kind::Numeric:
        return exact("NUMERIC");
    case Kind::Char:
        return sized("CHAR");
    case Kind::VarChar:
        return sized("VARCHAR");
    case Kind::Clob:
        return sized("CLOB");
    case Kind::Graphic:
        return sized("GRAPHIC");
    case Kind::VarGraphic:
        return sized("VARGRAPHIC");
    case Kind::DbClob:
        return sized("DBCLOB");
    case Kind::Blob:
        return sized("BLOB");
    case Kind::Binary:
        return sized("BINARY");
    case Kind::VarBinary:
        return sized("VARBINARY");
    case Kind::Other:
        break;
    }
    // Other keeps the catalog's type text as given, only trimmed, with no size added.
    return dataType.trimmed();
}
