#include "UnitOfWork.h"

#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/Session.h>

#include <QRegularExpression>

#include <exception>

namespace {

const QString Aborted = QStringLiteral("25P02");

enum class Kind {
    // The server refuses the rest of the unit of work (25P02).
    Stopped,
    // The driver rolled the unit of work back; a new one began after it.
    RolledBack,
};

// The connection whose unit of work was lost, how and why: one main
// connection at a time. since: when the unit of work that followed a
// rollback began, as the server gives it.
struct Lost
{
    std::weak_ptr<AdoConnection> connection;
    Kind kind = Kind::Stopped;
    QString reason;
    QString since;
};

Lost &lost()
{
    static Lost l;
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

// The server's answer for the transaction the connection is in now.
struct Now
{
    bool aborted = false;
    // This very statement began the transaction: the one before it has ended.
    bool begunHere = false;
    QString began;
};

// Asks in one statement; its own diagnostics are cleared, so they never pass
// for the user's. With autocommit off the driver begins the transaction with
// the statement when none is open, in the same message, so that the server
// gives both times alike.
Now askServer(const AdoConnectionPtr &c)
{
    Now now;
    try {
        const AdoRecordsetPtr rs = c->Execute(QStringLiteral(
            "SELECT transaction_timestamp() = statement_timestamp(), CAST(transaction_timestamp() AS text)"));
        now.begunHere = rs->Fields().Item(0).Value().toBool();
        now.began = rs->Fields().Item(1).Value().toString();
    } catch (const std::exception &) {
        now.aborted = c->Errors().Count() > 0 && c->Errors().Item(0).SQLState() == Aborted;
    }
    c->Errors().Clear();
    return now;
}

const Lost *knownLoss(const AdoConnectionPtr &c)
{
    const Lost &l = lost();
    return l.connection.lock() == c ? &l : nullptr;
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

const QString &rolledBack()
{
    static const QString text = QStringLiteral(
        "The driver rolled back the whole unit of work with this failure: whatever it held since the last Commit or "
        "Rollback is undone, and the statements after it run in a new unit of work, which a Commit keeps.");
    return text;
}

const QString &committedNothing()
{
    static const QString text = QStringLiteral(
        "Nothing was committed: the COMMIT failed and the server rolled back the unit of work, so every change made "
        "in it since the last Commit or Rollback is gone. Do that work again.");
    return text;
}

bool isCommit(const QString &statement)
{
    static const QRegularExpression commit(
        QStringLiteral("^(?:COMMIT|END)\\b"), QRegularExpression::CaseInsensitiveOption);
    return commit.match(statement).hasMatch();
}

QString because(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("a statement of it failed")
                            : QStringLiteral("a statement of it failed (%1)").arg(reason);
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
        const Lost *known = knownLoss(connection);
        const QString reason = known ? known->reason : QString();
        return (reason.isEmpty() ? QStringLiteral("The unit of work stopped when an earlier statement of it failed. ")
                                 : QStringLiteral("The unit of work stopped when an earlier statement of it failed "
                                                  "(%1). ")
                                       .arg(reason))
            + howItGoesOn();
    }
    if (!asksServer(connection))
        return QString();
    const Now now = askServer(connection);
    if (now.aborted) {
        lost() = { connection, Kind::Stopped, description.trimmed(), QString() };
        return QStringLiteral("The unit of work stopped with this failure. ") + howItGoesOn();
    }
    if (now.begunHere) {
        lost() = { connection, Kind::RolledBack, description.trimmed(), now.began };
        return rolledBack();
    }
    // The unit of work goes on (a typed ROLLBACK TO SAVEPOINT may have mended an earlier failure).
    ended(connection);
    return QString();
}

QString afterFailure(
    const AdoConnectionPtr &connection, const QString &description, const QString &sqlState, const QString &statement)
{
    return isCommit(statement) ? afterFailedCommit(connection, description, sqlState)
                               : afterFailure(connection, description, sqlState);
}

QString afterFailedCommit(const AdoConnectionPtr &connection, const QString &description, const QString &sqlState)
{
    if (!connection || connection->AutoCommit() || sqlState.startsWith(QLatin1String("08")))
        return QString();
    if (sqlState.startsWith(QLatin1String("42")) || sqlState == Aborted)
        return afterFailure(connection, description, sqlState);
    if (asksServer(connection)) {
        const Now now = askServer(connection);
        if (now.aborted) {
            lost() = { connection, Kind::Stopped, description.trimmed(), QString() };
            return QStringLiteral("The unit of work stopped with this failure. ") + howItGoesOn();
        }
        if (!now.begunHere)
            return QString();
    } else if (!Session::instance().AS400SpecificMode()) {
        return QString();
    }
    ended(connection);
    return committedNothing();
}

Loss lostBeforeCommit(const AdoConnectionPtr &connection)
{
    // The server answers for now: a ROLLBACK or COMMIT typed as a statement may have ended the lost unit of work.
    if (!asksServer(connection)) {
        ended(connection);
        return {};
    }
    const Now now = askServer(connection);
    const Lost *known = knownLoss(connection);
    if (now.aborted)
        return { QStringLiteral("Nothing was committed: the unit of work was lost when %1, and the server rolled it "
                                "back. Do the work again.")
                     .arg(because(known && known->kind == Kind::Stopped ? known->reason : QString())),
            Aborted };
    if (known && known->kind == Kind::RolledBack && !now.begunHere && now.began == known->since)
        return { QStringLiteral("Only the work done after a statement failed (%1) was committed: the driver rolled "
                                "back the unit of work that statement ran in, with whatever was done in it before. "
                                "Do that work again.")
                     .arg(known->reason),
            QString() };
    ended(connection);
    return {};
}

void ended(const AdoConnectionPtr &connection)
{
    if (lost().connection.lock() == connection || lost().connection.expired())
        lost() = {};
}

} // namespace UnitOfWork
