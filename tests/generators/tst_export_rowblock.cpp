/*
 * Checks that an ExportRowBlock hands back each row exactly as it was filled. A reset sets the
 * column count, beginRow opens a row with its number, addText or addValue append one field each,
 * and setUnreadable attaches a note to the current row. A Reader over the filled block returns the
 * rows in order with their numbers and notes, and returns false once they run out.
 */
#include "ExportRowBlock.h"
#include <ombRuntime/DbNull.h>

#include <QByteArray>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A value as put into a block and as it must come out: the same type, the same value.
struct Cell
{
    // Only names the case in failure messages.
    const char *label;
    QVariant value;
};

QList<Cell> cells()
{
    return {
        { "empty", QVariant() },
        { "null", omb::dbNull() },
        { "int", QVariant(-42) },
        { "long long", QVariant(qlonglong(-9007199254740993LL)) },
        { "double", QVariant(0.1) },
        { "date", QVariant(QDate(2024, 2, 29)) },
        { "invalid date", QVariant(QDate()) },
        { "ascii", QVariant(QStringLiteral("name 123")) },
        { "latin-1", QVariant(QStringLiteral("Müller, ÿ")) },
        { "unicode", QVariant(QStringLiteral("\u20ac \u4e2d\u6587 ") + QString::fromUtf16(u"\U0001F600")) },
        { "empty text", QVariant(QString(u""_qs)) },
        { "date and time", QVariant(QDateTime(QDate(2024, 3, 1), QTime(13, 5, 7, 120))) },
        { "time", QVariant(QTime(23, 59, 58)) },
        { "bytes", QVariant(QByteArray("\x00\x01\xff", 3)) },
        { "bool", QVariant(true) },
    };
}

// The type and the null-ness are always compared, but the values only when the expected one is not
// the database null, so a null cell passes on type and null-ness alone.
void expectSame(const QVariant &got, const QVariant &expected, const char *label)
{
    EXPECT_EQ(got.metaType(), expected.metaType()) << label;
    EXPECT_EQ(omb::isDbNull(got), omb::isDbNull(expected)) << label;
    if (!omb::isDbNull(expected)) {
        EXPECT_EQ(got, expected) << label;
    }
}

} // namespace

TEST(ExportRowBlockTest, EveryKindOfValueComesBackAsItWentIn)
{
    const QList<Cell> all = cells();
    ExportRowBlock block;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass fills the block again after a reset, as the reader
        // does with a block the writer has finished.
        block.reset(all.size());
        for (int r = 0; r < 3; ++r) {
            block.beginRow(1000 + r);
            for (int c = 0; c < all.size(); ++c) {
                // Texts go in both ways: in place, and as a value.
                const Cell &cell = all[(c + r) % all.size()];
                if (r == 1 && cell.value.typeId() == QMetaType::QString)
                    block.addText(cell.value.toString());
                else
                    block.addValue(QVariant(cell.value));
            }
            if (r == 2)
                block.setUnreadable(QStringLiteral("field 3 could not be read"));
        }
        // Three rows and not six, because the reset before the second pass drops the first pass's
        // rows.
        EXPECT_EQ(block.rows(), 3);
        EXPECT_EQ(block.columns(), all.size());
        ExportRowBlock::Reader reader(block);
        QList<QVariant> row;
        qint64 number = 0;
        QString unreadable;
        for (int r = 0; r < 3; ++r) {
            ASSERT_TRUE(reader.next(row, number, unreadable)) << r;
            EXPECT_EQ(number, 1000 + r);
            // The note belongs to the row it was set on, after that row's fields, and rows without
            // one read back an empty string.
            EXPECT_EQ(unreadable, r == 2 ? QStringLiteral("field 3 could not be read") : QString());
            ASSERT_EQ(row.size(), all.size());
            for (int c = 0; c < all.size(); ++c) {
                const Cell &cell = all[(c + r) % all.size()];
                expectSame(row[c], cell.value, cell.label);
            }
        }
        // Exactly three rows were filled, so a fourth call must report the end.
        EXPECT_FALSE(reader.next(row, number, unreadable));
    }
}

TEST(ExportRowBlockTest, LongTextsAndManyRowsGrowTheBlock)
{
    ExportRowBlock block;
    block.reset(2);
    // One character inside Latin-1 and one beyond it; row r takes the first r characters, so text
    // lengths run from 0 to 1999, odd rows Latin-1 and even rows not.
    const QString longLatin1 = QString(100000, QChar(0xe9));
    const QString longUnicode = QString(50000, QChar(0x4e2d));
    for (int r = 0; r < 2000; ++r) {
        block.beginRow(r + 1);
        block.addText(r % 2 ? longLatin1.left(r) : longUnicode.left(r));
        block.addValue(QVariant(r));
    }
    ExportRowBlock::Reader reader(block);
    QList<QVariant> row;
    qint64 number = 0;
    QString unreadable;
    for (int r = 0; r < 2000; ++r) {
        ASSERT_TRUE(reader.next(row, number, unreadable));
        ASSERT_EQ(row[0].toString(), r % 2 ? longLatin1.left(r) : longUnicode.left(r)) << r;
        ASSERT_EQ(row[1], QVariant(r));
    }
    EXPECT_FALSE(reader.next(row, number, unreadable));
}
