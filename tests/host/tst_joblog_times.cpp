/*
 * Checks how WYKJobLog::sentTime picks a mirrored message's time. One test feeds it one-row
 * in-memory recordsets holding strings, date-times, text that is no time and a null; the other
 * compares the host program's reported time and the mirror's stored time with the host's own
 * record of the send.
 */
#include "tst_joblog_helpers.h"

// The time of a mirrored message is when the host sent it, not when it was read.
TEST(WYKJobLogTimeTest, TheSentTimeIsTheHostsWhereItGivesOne)
{
    // A parsable ISO string or a QDateTime gives that time; bad text or null falls back to the
    // time of reading, so only a lower bound is checked.
    const struct
    {
        QVariant sent;
        QDateTime expected;
    } cases[] = {
        { QStringLiteral("2026-01-02T03:04:05"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)) },
        { QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) },
        { QStringLiteral("not a time"), QDateTime() },
        { QVariant(), QDateTime() },
    };
    for (const auto &c : cases) {
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->Fields().Append(QStringLiteral("msgkey"), adInteger, 4);
        // Nullable so the null case can be stored.
        rs->Fields().Append(QStringLiteral("msgsent"), adVarWChar, 26, adFldIsNullable | adFldMayBeNull);
        rs->Open();
        rs->AddNew({ QStringLiteral("msgkey"), QStringLiteral("msgsent") }, { 1, c.sent });
        rs->Update();
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime got = WYKJobLog::sentTime(rs->Fields()).toDateTime();
        if (c.expected.isValid())
            EXPECT_EQ(got, c.expected) << c.sent.toString().toStdString();
        else
            EXPECT_GE(got, before) << "no host time: the time of reading";
    }
}

TEST_F(WYKJobLogTest, TheTimeOfAMessageIsWhenTheHostSentIt)
{
    WYKJobLog log;
    log.LogonAndLoad();
    send(QStringLiteral("sent before a pause"));
    const QDateTime hostTime
        = host(QStringLiteral("select sent from qsysjob.joblog where msgtext = 'sent before a pause' order by msgkey"))
              .value(0)
              .toDateTime();
    // Without a host time the comparisons below would pass on two invalid values.
    ASSERT_TRUE(hostTime.isValid());
    // The host's program says when it sent the message, to the second.
    EXPECT_EQ(host(QStringLiteral("select msgsent from kestlib.wykrjobl('', '', '', 0) where msghelp = 'sent before "
                                  "a pause'"))
                  .value(0)
                  .toString(),
        hostTime.toString(Qt::ISODate));
    log.Refresh();
    const QList<QVariant> mirrored
        = local(QStringLiteral("select Time_Sent from TempJobLog where Message = 'sent before a pause'"));
    ASSERT_EQ(mirrored.size(), 1);
    // The work database keeps the time to the minute.
    const QDateTime shown = mirrored.first().toDateTime();
    EXPECT_EQ(
        shown.toString(QStringLiteral("yyyy-MM-dd hh:mm")), hostTime.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
}
