#include "tst_ado_sqlite_helpers.h"

TEST_F(AdoSqliteTest, ReadAheadKeepsEveryRowWhateverTurnsItOnAndOff)
{
    auto c = open();
    sequence(c, 12000);
    for (long cache : { 1L, 20L, 250L, 1500L }) {
        SCOPED_TRACE(cache);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        // Some with every rowset fetched on the second thread, those not read ahead too.
        rs->setFetchThread(cache >= 250);
        rs->Open(QStringLiteral("select n, s from seq order by n"), c);
        rs->setReadAhead(true);
        long n = 0;
        while (!rs->Eof()) {
            ++n;
            ASSERT_EQ(rs->Fields().Item(0).Value().toLongLong(), n);
            ASSERT_EQ(rs->Fields().Item(1).Value().toString(), QStringLiteral("row %1").arg(n));
            // Off and on again at odd places, with a call on the statement
            // between while a rowset read ahead waits.
            if (n % 777 == 0) {
                rs->setReadAhead(false);
                EXPECT_EQ(rs->Properties().Item(QStringLiteral("Bookmarkable")).Value().toBool(), false);
            } else if (n % 777 == 400) {
                rs->setReadAhead(true);
            }
            rs->MoveNext();
        }
        EXPECT_EQ(n, 12000);
        rs->Close();
    }
    // Rows read value by value (a long column) are read as ever.
    c->Execute(QStringLiteral("create table lt (n integer, t text)"));
    c->Execute(QStringLiteral("insert into lt select n, s from seq where n <= 300"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(50);
    rs->Open(QStringLiteral("select n, t from lt order by n"), c);
    rs->setReadAhead(true);
    EXPECT_EQ(readSequence(*rs), 300);
}

TEST_F(AdoSqliteTest, ReadAheadInFlightEndsWithItsCursor)
{
    // The fetch ahead is running when the cursor ends: by its connection's
    // Close, its own Close, or its last reference going.
    auto c = open();
    sequence(c, 12000);
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        if (c->State() != adStateOpen)
            c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
        auto rs = AdoRecordset::create();
        rs->setCacheSize(10);
        rs->Open(QStringLiteral("select n from seq order by n"), c);
        rs->setReadAhead(true);
        if (how == 0) {
            c->Close();
            // As without reading ahead: the block already read stays, the rest is lost.
            EXPECT_EQ(readSequence(*rs), 10);
            EXPECT_TRUE(rs->rowsLost());
        } else if (how == 1) {
            rs->Close();
            EXPECT_EQ(rs->State(), adStateClosed);
        } else {
            rs.reset();
        }
        // The connection works on: nothing of the cursor's is left running.
        if (c->State() == adStateOpen) {
            auto count = c->Execute(QStringLiteral("select count(*) from seq"));
            EXPECT_EQ(count->Fields().Item(0).Value().toLongLong(), 12000);
        }
    }
}

TEST_F(AdoSqliteTest, LongValuesOfEveryLengthReadWholeInAnyOrder)
{
    // The first piece of a long value follows the length of the one before:
    // lengths around each piece size, growing, shrinking and alternating, with
    // a character of two bytes astride the boundaries.
    auto c = open();
    c->Execute(QStringLiteral("create table lv (k integer, t text)"));
    const QList<int> lengths = { 0, 1, 254, 255, 256, 257, 100, 511, 512, 513, 3, 1023, 1025, 65534, 65535, 65536,
        65537, 10, 131073, 2, 300000, 255, 4000, 1 };
    const auto textOf = [](int k, int length) {
        QString t;
        t.reserve(length);
        for (int i = 0; t.size() < length; ++i)
            t += (i + k) % 7 == 0 ? QChar(0x00e9) : QChar(u'a' + (i + k) % 26);
        return t;
    };
    for (int k = 0; k < lengths.size(); ++k) {
        const QString t = textOf(k, lengths[k]);
        c->Execute(QStringLiteral("insert into lv values (%1, %2)").arg(k).arg(omb::sqlLiteral(t)));
    }
    auto rs = AdoRecordset::create();
    rs->setCacheSize(7);
    rs->Open(QStringLiteral("select k, t from lv order by k"), c);
    int k = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++k) {
        SCOPED_TRACE(lengths[k]);
        ASSERT_EQ(rs->Fields().Item(0).Value().toInt(), k);
        const QString expected = textOf(k, lengths[k]);
        EXPECT_EQ(rs->Fields().Item(1).Value().toString(), expected) << "length " << lengths[k];
    }
    EXPECT_EQ(k, lengths.size());
}

namespace {

// Values of a table whose declared sizes SQLite does not enforce: row k holds
// text and bytes of lengthOf(k), NULL on every eleventh row.
int lengthOf(int k)
{
    static constexpr int lengths[] = { 10, 300, 2, 5, 0, 3, 4000, 1 };
    return k % 1000 == 1 ? 70000 : lengths[k % 8];
}

QString textOf(int k)
{
    QString t;
    t.reserve(lengthOf(k));
    for (int i = 0; t.size() < lengthOf(k); ++i)
        t += i == 0 && k % 5 == 0 ? QChar(0x00e9) : QChar(u'a' + (k + i) % 26);
    return t;
}

QByteArray bytesOf(int k)
{
    QByteArray b(lengthOf(k), Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((k * 7 + i) % 256);
    return b;
}

} // namespace

TEST_F(AdoSqliteTest, ValuesLongerThanTheirDeclaredSizeReadWhole)
{
    auto c = open();
    c->Execute(
        QStringLiteral("create table cut (k integer, v varchar(5), ch char(3), b blob(10), w varbinary(10), tx text)"));
    const int rows = 9000; // more than one rowset of the bound arrays
    c->BeginTrans();
    for (int k = 1; k <= rows;) {
        QStringList values;
        for (int end = k + 50; k < end && k <= rows; ++k) {
            const bool null = k % 11 == 0;
            const QString t = null ? QStringLiteral("null") : omb::sqlLiteral(textOf(k));
            const QString b
                = null ? QStringLiteral("null") : QStringLiteral("x'%1'").arg(QString::fromLatin1(bytesOf(k).toHex()));
            values << QStringLiteral("(%1, %2, %2, %3, %3, 's%1')").arg(k).arg(t, b);
        }
        c->Execute(QStringLiteral("insert into cut values ") + values.join(QLatin1Char(',')));
    }
    c->CommitTrans();
    // blockText: the text of every ASCII value comes from the block as it stands.
    const auto expectRow = [](AdoRecordset &rs, int k, bool blockText) {
        const AdoFields &f = rs.Fields();
        const bool null = k % 11 == 0;
        for (const char *name : { "v", "ch" }) {
            SCOPED_TRACE(name);
            const QVariant v = f.Item(QLatin1String(name)).Value();
            if (null) {
                EXPECT_TRUE(omb::isDbNull(v));
                continue;
            }
            EXPECT_EQ(v.toString(), textOf(k));
            QString text;
            if (blockText && k % 5 != 0) {
                EXPECT_TRUE(rs.fieldText(f.Item(QLatin1String(name)).index(), text));
                EXPECT_EQ(text, textOf(k));
            }
        }
        for (const char *name : { "b", "w" }) {
            SCOPED_TRACE(name);
            const QVariant v = f.Item(QLatin1String(name)).Value();
            if (null)
                EXPECT_TRUE(omb::isDbNull(v));
            else
                EXPECT_EQ(v.toByteArray(), bytesOf(k));
        }
    };
    struct Case
    {
        const char *select;
        long cache;
        bool ahead;
    };
    const Case cases[] = {
        { "select k, v, ch, b, w from cut order by k", 1, false },
        { "select k, v, ch, b, w from cut order by k", 7, false },
        { "select k, v, ch, b, w from cut order by k", 7, true },
        { "select k, v, ch, b, w from cut order by k", 500, true },
        // rows read one at a time beside a long column
        { "select k, v, tx, ch, b, w from cut order by k", 30, false },
        { "select k, v, tx, ch, b, w from cut order by k", 30, true },
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.select);
        SCOPED_TRACE(cs.cache);
        SCOPED_TRACE(cs.ahead);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cs.cache);
        rs->Open(QLatin1String(cs.select), c);
        rs->setReadAhead(cs.ahead);
        int k = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            ++k;
            ASSERT_EQ(rs->Fields().Item(0).Value().toInt(), k);
            SCOPED_TRACE(k);
            expectRow(*rs, k, !QLatin1String(cs.select).contains(QLatin1String("tx")));
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_EQ(k, rows);
        rs->Close();
    }
    // A client cursor reads its rows through the same cursor.
    auto rs = AdoRecordset::create();
    rs->setCursorLocation(adUseClient);
    rs->Open(QStringLiteral("select k, v, ch, b, w from cut where k <= 2100 order by k"), c, adOpenStatic);
    int k = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++k;
        SCOPED_TRACE(k);
        expectRow(*rs, k, false);
    }
    EXPECT_EQ(k, 2100);
}

TEST_F(AdoSqliteTest, NumberColumnsGiveTheValueStoredWhateverItsType)
{
    // SQLite keeps a value as it was given whatever the column's declared
    // type; its driver would turn 1.75 in an INTEGER column into 1 and a text
    // into NULL without a word.
    auto c = open();
    c->Execute(QStringLiteral("create table mixed (k integer, i integer, b bigint, r real, s smallint, tx text)"));
    const QString longText(100, QLatin1Char('n')); // longer than a number's bound buffer
    c->Execute(QStringLiteral("insert into mixed values (1, 1.75, 9007199254740993, 'not a number', 5, 't'), "
                              "(2, 'not a number', 2.5, 1.5, 'x', null), (3, 7, 'text', 3, -0.25, ''), "
                              "(4, 3000000000, null, 1e300, 70000, 't'), (5, '%1', -1, -0.5, null, 't'), "
                              "(6, '', ' 12', '', 1e20, 't')")
                   .arg(longText));
    const QVariant null = omb::dbNull();
    const QList<QList<QVariant>> expected = {
        { 1.75, qlonglong(9007199254740993LL), QStringLiteral("not a number"), 5 },
        { QStringLiteral("not a number"), 2.5, 1.5, QStringLiteral("x") },
        { qlonglong(7), QStringLiteral("text"), 3.0, -0.25 },
        { qlonglong(3000000000LL), null, 1e300, 70000 },
        { longText, qlonglong(-1), -0.5, null },
        // SQLite reads " 12" as the integer it spells; "" stays a text
        { QString(), qlonglong(12), QString(), 1e20 },
    };
    const struct
    {
        const char *select;
        long cache;
    } cases[] = {
        { "select k, i, b, r, s from mixed order by k", 2 },
        { "select k, i, b, r, s from mixed order by k", 250 },
        // the rows read value by value beside a long column
        { "select k, tx, i, b, r, s from mixed order by k", 2 },
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.select);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cs.cache);
        rs->Open(QLatin1String(cs.select), c);
        const int first = QLatin1String(cs.select).contains(QLatin1String("tx")) ? 2 : 1;
        EXPECT_EQ(rs->Fields().Item(first).Type(), adBigInt);
        EXPECT_EQ(rs->Fields().Item(first + 2).Type(), adDouble);
        for (const QList<QVariant> &row : expected) {
            ASSERT_FALSE(rs->Eof());
            SCOPED_TRACE(rs->Fields().Item(0).Value().toInt());
            for (int i = 0; i < row.size(); ++i) {
                const QVariant v = rs->Fields().Item(first + i).Value();
                EXPECT_EQ(v.typeId(), row[i].typeId()) << i;
                if (omb::isDbNull(row[i]))
                    EXPECT_TRUE(omb::isDbNull(v)) << i;
                else
                    EXPECT_EQ(v, row[i]) << i;
            }
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
    }
}

TEST_F(AdoSqliteTest, NumbersKeepTheirExactValueAndBlobsInOtherColumnsTheirBytes)
{
    // The driver describes NUMERIC as a double column and DECIMAL as text, and
    // both are read as double columns; SQLite keeps an integer given to either
    // as an integer, a real as a real and a blob as a blob. The driver writes
    // a real in fifteen digits (the largest double as 1.79769313486232e+308,
    // past the range), an infinity as Inf and a blob as the literal X'00FF'.
    auto c = open();
    c->Execute(QStringLiteral(
        "create table exact (k integer, n numeric, d decimal, i integer, r real, t text, e decimal(20,0))"));
    c->Execute(
        QStringLiteral("insert into exact values "
                       "(1, 123456789012345678, 123456789012345678, 123456789012345678, 1.5, 'a', 9e999), "
                       "(2, 9223372036854775807, -9223372036854775808, 9223372036854775807, -0.0, 'X''0A', -9e999), "
                       "(3, -9223372036854775808, 1.5, -0, 1.7976931348623157e308, x'00ff', 1.7976931348623157e308), "
                       "(4, 9e999, x'00ff', -9e999, -1.7976931348623157e308, x'', 3000000000), "
                       "(5, x'0aff', 18446744073709551616, x'01', 9e999, null, 'x'), "
                       "(6, 5, 999999999999999, 1000000000000000, 4.9406564584124654e-324, '1.5', null), "
                       "(7, 999999999999999, -1000000000000000, 7, 1e300, 'Inf', -1.7976931348623157e308)"));
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    const QVariant null = omb::dbNull();
    const QList<QList<QVariant>> expected = {
        { qlonglong(123456789012345678LL), qlonglong(123456789012345678LL), qlonglong(123456789012345678LL), 1.5,
            QStringLiteral("a"), inf },
        { qlonglong(std::numeric_limits<qlonglong>::max()), qlonglong(std::numeric_limits<qlonglong>::min()),
            // SQLite keeps a real's -0.0 as 0
            qlonglong(std::numeric_limits<qlonglong>::max()), 0.0, QStringLiteral("X'0A"), -inf },
        { qlonglong(std::numeric_limits<qlonglong>::min()), 1.5, qlonglong(0), max, QByteArray("\x00\xff", 2), max },
        { inf, QByteArray("\x00\xff", 2), -inf, -max, QByteArray(), 3000000000.0 },
        // 2^64 is a real to SQLite, written in fifteen digits
        { QByteArray("\x0a\xff", 2), 1.84467440737096e19, QByteArray("\x01", 1), inf, null, QStringLiteral("x") },
        { 5.0, 999999999999999.0, qlonglong(1000000000000000LL), 4.9406564584124654e-324, QStringLiteral("1.5"), null },
        { 999999999999999.0, qlonglong(-1000000000000000LL), qlonglong(7), 1e300, QStringLiteral("Inf"), -max },
    };
    const struct
    {
        const char *select;
        long cache;
    } cases[] = {
        { "select k, n, d, i, r, t, e from exact order by k", 3 },
        { "select k, n, d, i, r, t, e from exact order by k", 100 },
        // value by value after a long column
        { "select t as t0, k, n, d, i, r, t, e from exact order by k", 3 },
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.select);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cs.cache);
        rs->Open(QLatin1String(cs.select), c);
        const int first = QLatin1String(cs.select).contains(QLatin1String("t0")) ? 2 : 1;
        for (const int number : { 0, 1, 5 })
            EXPECT_EQ(rs->Fields().Item(first + number).Type(), adDouble) << number;
        for (const QList<QVariant> &row : expected) {
            ASSERT_FALSE(rs->Eof());
            SCOPED_TRACE(rs->Fields().Item(first - 1).Value().toInt());
            for (int i = 0; i < row.size(); ++i) {
                const QVariant v = rs->Fields().Item(first + i).Value();
                EXPECT_EQ(v.typeId(), row[i].typeId()) << i << " " << v.toString().toStdString();
                if (omb::isDbNull(row[i]))
                    EXPECT_TRUE(omb::isDbNull(v)) << i;
                else if (row[i].typeId() == QMetaType::Double)
                    EXPECT_TRUE(std::bit_cast<quint64>(v.toDouble()) == std::bit_cast<quint64>(row[i].toDouble()))
                        << i << " " << v.toDouble();
                else
                    EXPECT_EQ(v, row[i]) << i;
            }
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
    }
}

TEST(AdoNumberTextTest, ReadsTheDriversNumberTextsAsTheNearestValue)
{
    using K = AdoNumberText::Kind;
    const double max = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *text;
        bool integerColumn;
        K kind;
        long long integer;
        double real;
    } cases[] = {
        { "123456789012345678", false, K::Integer, 123456789012345678LL, 0 },
        { "123456789012345678", true, K::Integer, 123456789012345678LL, 0 },
        { "999999999999999", false, K::Real, 0, 999999999999999.0 },
        { "-1000000000000000", false, K::Integer, -1000000000000000LL, 0 },
        { "18446744073709551616", true, K::Text, 0, 0 },
        { "18446744073709551616", false, K::Text, 0, 0 },
        { "1.79769313486232e+308", false, K::Real, 0, max },
        { "-1.79769313486232e+308", true, K::Real, 0, -max },
        { "1.79769313486233e+308", false, K::Text, 0, 0 },
        { "1e999", false, K::Text, 0, 0 },
        { "4.94065645841247e-324", false, K::Real, 0, 4.9406564584124654e-324 },
        { "Inf", false, K::Real, 0, inf },
        { "-Inf", true, K::Real, 0, -inf },
        { "inf", false, K::Text, 0, 0 },
        { "Infinity", false, K::Text, 0, 0 },
        { "-0.0", false, K::Real, 0, -0.0 },
        { "X'00FF'", false, K::Text, 0, 0 },
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(std::string(cs.text) + (cs.integerColumn ? " integer" : " real"));
        const AdoNumberText v = readNumberText(cs.text, std::ptrdiff_t(std::strlen(cs.text)), cs.integerColumn);
        EXPECT_EQ(int(v.kind), int(cs.kind));
        if (cs.kind == K::Integer) {
            EXPECT_EQ(v.integer, cs.integer);
        } else if (cs.kind == K::Real) {
            EXPECT_EQ(std::bit_cast<quint64>(v.real), std::bit_cast<quint64>(cs.real)) << v.real;
        }
    }
    const struct
    {
        const char *text;
        bool blob;
        QByteArray bytes;
    } blobs[] = {
        { "X'00FF'", true, QByteArray("\x00\xff", 2) },
        { "X''", true, QByteArray() },
        { "X'0'", false, {} },
        { "X'00ff'", false, {} },
        { "x'00FF'", false, {} },
        { "X'00FF", false, {} },
        { "X'00FG'", false, {} },
        { "X'00FF' ", false, {} },
    };
    for (const auto &b : blobs) {
        SCOPED_TRACE(b.text);
        QByteArray bytes;
        EXPECT_EQ(readBlobLiteral(b.text, std::ptrdiff_t(std::strlen(b.text)), &bytes), b.blob);
        if (b.blob) {
            EXPECT_EQ(bytes, b.bytes);
        }
    }
}
