#include <ombRuntime/OdbcConnectionString.h>

namespace omb {

QString odbcQuoteValue(const QString &value)
{
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}')) || value.contains(QLatin1Char('='))
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needs)
        return value;
    QString inner = value;
    inner.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

QString odbcPair(const QString &key, const QString &value)
{
    return key + QLatin1Char('=') + odbcQuoteValue(value) + QLatin1Char(';');
}

} // namespace omb
