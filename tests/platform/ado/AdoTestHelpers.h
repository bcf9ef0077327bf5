#pragma once
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <gtest/gtest.h>

#include <QFile>
#include <malloc.h>

// Runs f and returns the number of the OmbError it raised, 0 when none.
template <typename F> long errorNumberOf(F &&f)
{
    try {
        f();
    } catch (const OmbError &e) {
        return e.number();
    }
    return 0;
}

// Resident set size in kB, from /proc.
inline long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// Reads a whole server-cursor recordset, checking that the values of column 0
// run 1..n, and returns the row count.
inline long readSequence(AdoRecordset &rs)
{
    long n = 0;
    while (!rs.Eof()) {
        ++n;
        EXPECT_EQ(rs.Fields().Item(0).Value().toLongLong(), n);
        if (rs.Fields().Item(0).Value().toLongLong() != n)
            return n;
        rs.MoveNext();
    }
    return n;
}
