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

// A long column between short ones: every value of every column reads back,
// whatever the long value's length (empty, NULL, many pieces of the driver's
// SQLGetData) and whichever columns the cursor binds.
inline void expectLongColumnAmongBound(AdoConnection &c, const QString &table, const QString &longType)
{
    c.Execute(QStringLiteral("create table %1 (k integer, a varchar(20), t %2, x double precision, b varchar(10))")
                  .arg(table, longType));
    const auto longText = [](int k) {
        QString t = QStringLiteral("\u00e9%1:").arg(k);
        while (t.size() < k * 2000)
            t += QStringLiteral("abcdefghij");
        return t;
    };
    const int rows = 60;
    for (int k = 1; k <= rows; ++k) {
        const QString t = k % 3 == 0 ? QStringLiteral("null")
            : k % 3 == 1             ? QStringLiteral("''")
                                     : QStringLiteral("'%1'").arg(longText(k));
        c.Execute(QStringLiteral("insert into %1 values (%2, 'a%2', %3, %2.5, %4)")
                      .arg(table)
                      .arg(k)
                      .arg(t, k % 5 == 0 ? QStringLiteral("null") : QStringLiteral("'b%1'").arg(k)));
    }
    auto rs = AdoRecordset::create();
    rs->setCacheSize(25);
    rs->Open(QStringLiteral("select k, a, t, x, b from %1 order by k").arg(table), c.shared_from_this());
    int k = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++k;
        const AdoFields &f = rs->Fields();
        ASSERT_EQ(f.Item(0).Value().toInt(), k);
        EXPECT_EQ(f.Item(1).Value().toString(), QStringLiteral("a%1").arg(k));
        const QVariant t = f.Item(2).Value();
        if (k % 3 == 0)
            EXPECT_TRUE(omb::isDbNull(t)) << k;
        else
            EXPECT_EQ(t.toString(), k % 3 == 1 ? QString() : longText(k)) << k;
        EXPECT_DOUBLE_EQ(f.Item(3).Value().toDouble(), k + 0.5);
        if (k % 5 == 0)
            EXPECT_TRUE(omb::isDbNull(f.Item(4).Value())) << k;
        else
            EXPECT_EQ(f.Item(4).Value().toString(), QStringLiteral("b%1").arg(k));
    }
    EXPECT_EQ(k, rows);
}
