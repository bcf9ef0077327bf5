#include <ombRuntime/SqlText.h>

#include <QRegularExpression>

namespace omb {

QString sqlLiteralBody(const QString &value)
{
    QString body = value;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return body;
}

QString sqlLiteral(const QString &value)
{
    return QLatin1Char('\'') + sqlLiteralBody(value) + QLatin1Char('\'');
}

QString db2Name(const QString &name)
{
    static const QRegularExpression ordinary(QStringLiteral("^[A-Z@#$][A-Z0-9_@#$]*$"));
    if (ordinary.match(name).hasMatch())
        return name;
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace omb
