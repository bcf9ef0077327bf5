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

const QString &refusedUntilRollback()
{
    static const QString text
        = QStringLiteral("The server refuses every further statement of it and rolls it back at Commit, so nothing "
                         "done since the last Commit or Rollback is kept: use Rollback, then do the work again.");
    return text;
}

} // namespace

namespace UnitOfWork {

QString afterFailure(const AdoConnectionPtr &connection, const QString &description, const QString &sqlState)
{
    if (!connection || connection->AutoCommit())
        return QString();
    if (sqlState == Aborted) {
        // The statement never ran: an earlier one failed, perhaps in another window.
        const QString reason = knownReason(connection);
        return (reason.isEmpty() ? QStringLiteral("The unit of work was lost when an earlier statement of it failed. ")
                                 : QStringLiteral("The unit of work was lost when an earlier statement of it failed "
                                                  "(%1). ")
                                       .arg(reason))
            + refusedUntilRollback();
    }
    if (!asksServer(connection) || !transactionAborted(connection))
        return QString();
    remember(connection, description.trimmed());
    return QStringLiteral("The unit of work is lost with this failure. ") + refusedUntilRollback();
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
