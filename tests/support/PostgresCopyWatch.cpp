#include "PostgresCopyWatch.h"
#include "EventWait.h"
#include "OdbcExec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// Seconds a session of this program may stay idle with a COPY as its last
// statement before the watch takes it for one the driver waits on for good.
constexpr double kCopyGrace = 10;

// The local TCP ports of this process's sockets: their inodes, from the
// process's descriptors, looked up in the kernel's socket tables.
QSet<int> ownTcpPorts()
{
    QSet<QString> inodes;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? int(n) : 0);
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(QString::fromLatin1(link.mid(8, link.size() - 9)));
    }
    QSet<int> ports;
    for (const char *table : { "/proc/self/net/tcp", "/proc/self/net/tcp6" }) {
        QFile f(QString::fromLatin1(table));
        // A file of /proc tells no size: it is read whole, never asked whether at its end.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype k = 1; k < lines.size(); ++k) {
            const QStringList fields = QString::fromLatin1(lines.at(k)).simplified().split(QLatin1Char(' '));
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            if (fields.size() > 9 && inodes.contains(fields.at(9)))
                ports.insert(fields.at(1).section(QLatin1Char(':'), -1).toInt(nullptr, 16));
        }
    }
    return ports;
}

} // namespace

PostgresCopyWatch::PostgresCopyWatch(const QString &connectionString)
{
    m_thread = std::thread([this, connectionString] { watch(connectionString); });
}

PostgresCopyWatch::~PostgresCopyWatch()
{
    stop();
}

void PostgresCopyWatch::setCleanup(const QString &sql)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cleanup = sql;
}

QString PostgresCopyWatch::cleanup()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_cleanup;
}

void PostgresCopyWatch::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PostgresCopyWatch::watch(const QString &connectionString)
{
    OdbcExec db(connectionString);
    if (!db.connected()) {
        std::fprintf(stderr, "the COPY watch could not connect: %s\n", qPrintable(db.lastError()));
        return;
    }
    static const QRegularExpression copy(QStringLiteral("^\\s*(/\\*.*?\\*/\\s*)*copy\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const double limit = double(eventwait::kLimit.count());
    while (!m_stop) {
        // Seconds as two epochs apart: the host stand-in's own minus of two
        // timestamps gives a DB2 duration. A session's last statement, whatever
        // its state: the server has sent a COPY TO STDOUT's rows and waits for
        // nothing (idle), while the driver waits on them for good. A COPY the
        // server refused (of a file or a program the user has no right to)
        // leaves its session idle too, with the COPY its last statement, until
        // the test's next statement or its close: so a COPY counts once its
        // session has stayed so for kCopyGrace, which such a session never does.
        const QList<QList<QVariant>> rows = db.query(QStringLiteral(
            "select pid, client_port, query, case when state = 'active' then extract(epoch from clock_timestamp()) - "
            "extract(epoch from query_start) else 0 end, extract(epoch from clock_timestamp()) - extract(epoch from "
            "state_change) from pg_stat_activity where backend_type = 'client backend' and pid <> pg_backend_pid()"));
        if (rows.isEmpty() && !db.lastError().isEmpty()) {
            std::fprintf(stderr, "the COPY watch cannot read the server's sessions: %s\n", qPrintable(db.lastError()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        QSet<int> ports;
        bool portsRead = false;

        for (const QList<QVariant> &row : rows) {
            const QString query = row.value(2).toString();
            const bool copying = copy.match(query).hasMatch() && row.value(4).toDouble() > kCopyGrace;
            if (!copying && row.value(3).toDouble() <= limit)
                continue;
            if (!portsRead) {
                ports = ownTcpPorts();
                portsRead = true;
            }
            if (!ports.contains(row.value(1).toInt()))
                continue;
            const QString cause = copying
                ? QStringLiteral("the program sent \"%1\" to the server, a COPY over the connection, whose copy stream "
                                 "the driver waits on for good: the program's refusal of such a COPY is missing")
                      .arg(query)
                : QStringLiteral(
                    "the program's statement \"%1\" was still running at the suite's limit for a fault (%2 s)")
                      .arg(query)
                      .arg(limit);
            db.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(row.value(0).toLongLong()));
            if (const QString sql = cleanup(); !sql.isEmpty())
                db.exec(sql);
            const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::fprintf(
                stderr, "%s: %s. The test program ends here.\n", test ? test->name() : "the test", qPrintable(cause));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
