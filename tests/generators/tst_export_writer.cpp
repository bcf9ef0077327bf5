#include "ExportWriter.h"
#include "IsamTarget.h"
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A target that keeps every row it is given, refuses the rows whose first
// value is a multiple of `refuseEvery`, fails as a whole at row `failAt`, and
// takes its time with the first rows, so that the reader fills the queue and
// waits for room.
class KeepingTarget : public IsamTarget
{
public:
    qint64 refuseEvery = 0;
    qint64 failAt = 0;
    int slowRows = 0;
    QList<QList<QVariant>> rows;

    bool tableExists(const QString &) const override { return false; }
    bool createTable(const QString &, const QList<IsamColumn> &columns) override { return prepareColumns(columns); }
    bool appendRow(const QList<QVariant> &values) override
    {
        if (slowRows > 0 && rows.size() < slowRows)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const qint64 id = values.value(0).toLongLong();
        if (failAt && id == failAt)
            return fail(QStringLiteral("the disk is full"));
        if (refuseEvery && id % refuseEvery == 0)
            return refuseRow(QStringLiteral("row %1 refused").arg(id));
        rows << values;
        noteRowAppended();
        return true;
    }
    bool finish() override { return true; }
    void discard() override { rows.clear(); }
};

QString nameOf(qint64 id)
{
    return id % 3 == 0 ? QStringLiteral("Gr\u00fc\u00dfe %1").arg(id)
        : id % 3 == 1  ? QStringLiteral("\u65e5\u672c %1").arg(id)
                       : QStringLiteral("name %1").arg(id);
}

// Rows 1..count through the writer: the first `sync` written at once, the rest
// in blocks through its thread, as an export run hands them on.
void feed(ExportWriter &writer, qint64 count, qint64 sync)
{
    std::unique_ptr<ExportRowBlock> block;
    for (qint64 id = 1; id <= count; ++id) {
        if (id <= sync) {
            writer.row() = { QVariant(id), QVariant(nameOf(id)), QVariant(double(id) / 8), omb::dbNull() };
            writer.write(id, QString());
            continue;
        }
        if (!writer.started())
            writer.start();
        if (!block)
            block = writer.emptyBlock(4);
        block->beginRow(id);
        block->addValue(QVariant(id));
        block->addText(nameOf(id));
        block->addValue(QVariant(double(id) / 8));
        block->addValue(QVariant(QDate(2000, 1, 1).addDays(id)));
        if (block->rows() == ExportWriter::BlockRows)
            writer.push(std::move(block));
    }
    if (block && block->rows() > 0)
        writer.push(std::move(block));
    writer.finish();
}

} // namespace

TEST(ExportWriterTest, BlocksFromTheReadingThreadAreWrittenWholeAndInOrder)
{
    KeepingTarget target;
    target.slowRows = 3 * ExportWriter::BlockRows;
    target.refuseEvery = 977;
    constexpr qint64 Rows = 25 * ExportWriter::BlockRows + 17;
    QList<ExportRun::FailedRow> failures;
    {
        ExportWriter writer(target, { adInteger, adVarChar, adDouble, adDBDate });
        feed(writer, Rows, 10);
        failures = writer.takeFailures();
        EXPECT_EQ(writer.written() + writer.failed(), Rows);
        EXPECT_EQ(writer.failed(), Rows / 977);
        EXPECT_FALSE(writer.targetFailed());
    }
    ASSERT_EQ(target.rows.size(), Rows - Rows / 977);
    qint64 expected = 1;
    for (const QList<QVariant> &row : std::as_const(target.rows)) {
        if (expected % 977 == 0)
            ++expected;
        ASSERT_EQ(row.value(0).toLongLong(), expected);
        ASSERT_EQ(row.value(1).toString(), nameOf(expected));
        ASSERT_EQ(row.value(2).toDouble(), double(expected) / 8);
        if (expected > 10) {
            ASSERT_EQ(row.value(3).toDate(), QDate(2000, 1, 1).addDays(expected));
        }
        ++expected;
    }
    ASSERT_EQ(failures.size(), Rows / 977);
    for (int i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].number, i + 1);
        EXPECT_EQ(failures[i].sourceRow, 977 * (i + 1));
        EXPECT_EQ(failures[i].reason, QStringLiteral("row %1 refused").arg(977 * (i + 1)));
    }
}

TEST(ExportWriterTest, ATargetThatFailsReleasesTheReaderAndKeepsItsReason)
{
    KeepingTarget target;
    target.failAt = 4 * ExportWriter::BlockRows + 500;
    ExportWriter writer(target, { adInteger, adVarChar, adDouble, adDBDate });
    // The reader goes on pushing after the failure: it must never wait for room.
    feed(writer, 40 * ExportWriter::BlockRows, 0);
    EXPECT_TRUE(writer.targetFailed());
    EXPECT_EQ(writer.targetFailure(), QStringLiteral("the disk is full"));
    EXPECT_EQ(target.rows.size(), target.failAt - 1);
    EXPECT_EQ(writer.written(), target.failAt - 1);
}

TEST(ExportWriterTest, AWriterLeftWithBlocksWaitingStopsWithoutWritingThem)
{
    KeepingTarget target;
    target.slowRows = 1 << 30; // every row slow: blocks wait when the writer goes
    {
        ExportWriter writer(target, { adInteger, adVarChar, adDouble, adDBDate });
        writer.start();
        for (int b = 0; b < ExportWriter::QueuedBlocks; ++b) {
            auto block = writer.emptyBlock(4);
            for (int r = 0; r < 10; ++r) {
                const qint64 id = b * 10 + r + 1;
                block->beginRow(id);
                block->addValue(QVariant(id));
                block->addText(nameOf(id));
                block->addValue(QVariant(0.5));
                block->addValue(omb::dbNull());
            }
            writer.push(std::move(block));
        }
    }
    // Joined: what it wrote is a run of whole rows from the first.
    EXPECT_LE(target.rows.size(), ExportWriter::QueuedBlocks * 10);
    for (int i = 0; i < target.rows.size(); ++i)
        EXPECT_EQ(target.rows[i].value(0).toLongLong(), i + 1);
}
