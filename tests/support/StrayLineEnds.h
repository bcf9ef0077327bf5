#pragma once
#include <QString>
#include <QStringList>

// Every line end of a text other than lineEnd, as "line N: <its escapes>"; empty
// when the text ends all its lines alike.
inline QStringList strayLineEnds(const QString &text, const QString &lineEnd)
{
    QStringList stray;
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i, ++line) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            --line;
            continue;
        }
        const bool crLf = c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n');
        const QString found = crLf ? QStringLiteral("\r\n") : QString(c);
        if (found != lineEnd) {
            QString shown = found;
            shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
            stray << QStringLiteral("line %1: %2").arg(line).arg(shown);
        }
        if (crLf)
            ++i;
    }
    return stray;
}
