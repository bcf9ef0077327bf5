#include "UnitOfWork.h"

#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/Session.h>

#include <exception>

namespace {

const QString Aborted = QStringLiteral("25P02");

// The connection whose unit of work was lost, and why: one main connection at a time.
struct Loss
{
    std::weak_ptr<AdoConnection> connection;
    QString reason;
};

Loss &loss()
{
    static Loss l;
    return l;
}

bool asksServer(const AdoConnectionPtr &c)
{
    if (!c || c->State() == 0 || c->AutoCommit() || Session::instance().AS400SpecificMode())
        return false;
    try {
        return c->Properties().Item(QStringLiteral("DBMS Name")).Value().toString() == QLatin1String("PostgreSQL");
    } catch (const std::exception &) {
        return false;
    }
}

// Whether the server refuses the transaction's statements now; the probe's own
// diagnostics are cleared, so they never pass for the user's.
bool transactionAborted(const AdoConnectionPtr &c)
{
    bool aborted = false;
    try {
        c->Execute(QStringLiteral("SELECT 1"));
    } catch (const std::exception &) {
        aborted = c->Errors().Count() > 0 && c->Errors().Item(0).SQLState() == Aborted;
    }
    c->Errors().Clear();
    return aborted;
}

QString knownReason(const AdoConnectionPtr &c)
{
    const Loss &l = loss();
    return l.connection.lock() == c ? l.reason : QString();
}

void remember(const AdoConnectionPtr &c, const QString &reason)
{
    loss() = { c, reason };
}

// What is so of a PostgreSQL transaction after a failure inside it: the
// server takes no statement but a Rollback, a ROLLBACK TO SAVEPOINT or a
// Commit, which it turns into a Rollback. A savepoint set before the failure
// still holds the work done before it.
const QString &howItGoesOn()
{
    static const QString text = QStringLiteral(
        "The server refuses every further statement of it, and a Commit now would keep nothing done since the last "
        "Commit or Rollback. To go on: ROLLBACK TO SAVEPOINT, naming a savepoint set before the failure, keeps "
        "what was done before that savepoint; Rollback undoes the whole unit of work.");
    return text;
}

} // namespace

namespace UnitOfWork {

QString withLoss(const QString &description, const QString &lost)
{
    if (lost.isEmpty())
        return description;
    // The driver's text often ends without a stop ("...executing the query"):
    // the program's own sentence must not run on from it.
    const QString text = description.trimmed();
    const bool closed = text.isEmpty() || text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'?');
    return text + (closed ? QStringLiteral(" ") : QStringLiteral(". ")) + lost;
}

QString afterFailure(const AdoConnectionPtr &connection, const QString &description, const QString &sqlState)
{
    if (!connection || connection->AutoCommit())
        return QString();
    if (sqlState == Aborted) {
        // The statement never ran: an earlier one failed, perhaps in another window.
        const QString reason = knownReason(connection);
        return (reason.isEmpty() ? QStringLiteral("The unit of work stopped when an earlier statement of it failed. ")
                                 : QStringLiteral("The unit of work stopped when an earlier statement of it failed "
                                                  "(%1). ")
                                       .arg(reason))
            + howItGoesOn();
    }
    if (!asksServer(connection))
        return QString();
    if (!transactionAborted(connection)) {
        // The unit of work goes on (a typed ROLLBACK TO SAVEPOINT may have mended an earlier failure).
        ended(connection);
        return QString();
    }
    remember(connection, description.trimmed());
    return QStringLiteral("The unit of work stopped with this failure. ") + howItGoesOn();
}

QString lostBeforeCommit(const AdoConnectionPtr &connection)
{
    // The server answers for now: a ROLLBACK typed as a statement may have ended the lost unit of work.
    if (!asksServer(connection) || !transactionAborted(connection)) {
        ended(connection);
        return QString();
    }
    const QString reason = knownReason(connection);
    return reason.isEmpty() ? QStringLiteral("a statement of it failed")
                            : QStringLiteral("a statement of it failed (%1)").arg(reason);
}

void ended(const AdoConnectionPtr &connection)
{
    if (loss().connection.lock() == connection || loss().connection.expired())
        loss() = {};
}

} // namespace UnitOfWork
