#pragma once
#include <ombRuntime/AdoConnection.h>

#include <QString>

// Whether the server or the driver has thrown a connection's unit of work
// away, so that the user hears of it where the program can see it instead of
// meeting an empty table after a Commit that said nothing.
//
// PostgreSQL refuses every statement of a transaction after one of them failed
// ("current transaction is aborted", SQL state 25P02) but a ROLLBACK, which
// ends it, a ROLLBACK TO SAVEPOINT of a savepoint set before the failure, which
// takes it back there and lets it go on, and a COMMIT, which it turns into a
// rollback; psqlODBC reports that COMMIT as a success. With "Use Autocommit?"
// cleared the driver leaves a failure so behind it when told to roll back
// nothing (Protocol=7.4-0). By default (7.4-2) it undoes a failed statement
// alone through a savepoint of its own, sent with the statement; a statement
// the server cannot parse fails that savepoint with it, and the driver then
// rolls back the whole unit of work (with 7.4-1, after any failure) and says
// nothing: the statements after it run in a new one. The server shows that
// too: the transaction the next statement runs in began with that statement.
// The host stand-in's front end undoes only the failed statement, as the host
// does, so AS/400 mode asks nothing.
namespace UnitOfWork {

// After a statement failed on the connection: the sentences that tell the user
// the unit of work has stopped or was rolled back, and how it goes on, or ""
// when it goes on (autocommit, another server, a failure that undid only
// itself). A failure of its own asks the server once whether the transaction
// still takes statements and whether it is the one the failure ran in.
QString afterFailure(const AdoConnectionPtr &connection, const QString &description, const QString &sqlState);

// The same after any failed statement: for a COMMIT (statement, its leading
// blanks and comments taken off, begins with COMMIT or END) what
// afterFailedCommit says, else what afterFailure says.
QString afterFailure(
    const AdoConnectionPtr &connection, const QString &description, const QString &sqlState, const QString &statement);

// After a COMMIT failed, typed or the Commit command's: the sentences that
// tell the user the server rolled the unit of work back with it, every change
// since the last Commit or Rollback gone, or "" where it did not or nobody can
// say (autocommit, a lost connection, a server other than PostgreSQL and the
// host). A COMMIT refused as a statement (SQL state class 42: it never ran)
// is any failed statement's case. On PostgreSQL the server is asked, as
// afterFailure asks it; the host is not asked: a COMMIT that ran and failed
// ends its unit of work with a rollback there, as SQL's COMMIT does.
QString afterFailedCommit(const AdoConnectionPtr &connection, const QString &description, const QString &sqlState);

// The failure's own text followed by what afterFailure said, as one text of
// whole sentences.
QString withLoss(const QString &description, const QString &lost);

// What a Commit about to end the unit of work will not keep, told before it
// does: text for the error window and its SQL state.
struct Loss
{
    QString text;
    QString sqlState;
};

// Just before Commit ends the unit of work: what was lost, or an empty text.
// Asks the server as afterFailure does, so that a failure met by any window
// counts, and one a typed ROLLBACK or COMMIT ended does not. Commit then ends
// the unit of work all the same, and the caller shows the text.
Loss lostBeforeCommit(const AdoConnectionPtr &connection);

// Commit or Rollback ended the unit of work: what was lost is forgotten.
void ended(const AdoConnectionPtr &connection);

} // namespace UnitOfWork
