#pragma once

#include <QString>

// About 100 characters per statement, with the things a scan has to look at:
// literals holding delimiters, line and block comments, several lines. The
// editor's benchmarks all read this one script, so their figures compare.
inline QString benchScript(int statements)
{
    QString s;
    s.reserve(qsizetype(statements) * 104);
    for (int i = 0; i < statements; ++i) {
        s += QStringLiteral(
            "-- step %1\nselect a, b, 'x;y--z' as c /* note */\n  from lib.t%2 where k = %3 and d > 0;\n")
                 .arg(i % 1000, 3, 10, QLatin1Char('0'))
                 .arg(i % 97, 2, 10, QLatin1Char('0'))
                 .arg(i, 6, 10, QLatin1Char('0'));
    }
    return s;
}
