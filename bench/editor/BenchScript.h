#pragma once

#include "BenchRounds.h"

#include <QString>
#include <QtGlobal>

#include <clocale>
#include <malloc.h>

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

// What an editor benchmark sets before its QApplication: the C locale for its
// figures, the program folder's library settings, an offscreen display unless
// one is named, and freed blocks kept in the heap, so that rounds measure the
// work and not fresh pages mapped from the kernel.
inline void prepareEditorBench()
{
    std::setlocale(LC_ALL, "C.UTF-8");
    ombbench::useProgramLibrarySettings();
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
