#pragma once
#include "IsamTarget.h"

#include <QByteArray>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The "Access" target: a table in a SQLite database file that exists. Names
// are quoted, rows go in through one prepared INSERT inside transactions of
// many rows, and a refused row is undone by itself.
//
// A database that holds no table, view, index or trigger when it is opened
// (a new file, as the export's "create database" makes it) is written without
// waiting for the disk (synchronous OFF) and with its rollback journal in
// memory: only a crash of the program or the system in the middle of the
// export can then damage the file, and the file held nothing but what the
// export was writing. A database that holds anything else keeps SQLite's
// safe defaults.
class IsamSqliteTarget : public IsamTarget
{
public:
    // Rows per transaction: few commits, since each waits for the disk; a
    // stopped export still keeps every row it wrote (finish() commits them).
    static constexpr int RowsPerCommit = 250000;

    // Switches off SQLite's count of the memory it uses, which the program never
    // reads: with it, every allocation of the library, in every thread, takes
    // one process-wide lock, so that an export into a SQLite file and a read
    // through the SQLite ODBC driver, running side by side, wait for each
    // other. And drops the lock SQLite takes around every call on a connection
    // (a fifth of the SQLite driver's time in a fetch): the program uses a
    // connection from one thread at a time (a fetch read ahead on a second
    // thread is waited for before any other call on its connection, and an
    // export's target is handed to its writing thread and back), which is all
    // SQLite's multi-thread mode asks. Only possible before the library's first
    // use in the process: call it first thing in main(). False when it was too
    // late.
    static bool configureLibrary();

    static std::unique_ptr<IsamSqliteTarget> open(const QString &path, QString *error);
    static bool createDatabase(const QString &path, QString *error);
    ~IsamSqliteTarget() override;

    bool tableExists(const QString &name) const override;
    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;
    void discard() override;
    bool keepsNonFinite(int column, double value) const override;

    // The column type the database is given for a type of the wizard.
    static QString declaredType(const IsamType &type);

private:
    IsamSqliteTarget(sqlite3 *db, bool empty);
    bool exec(const char *sql);
    // Whether a failed INSERT means the database can take no more rows (the
    // disk is full, the file cannot be written), rather than a refused row.
    static bool wholeDatabaseFailed(int rc);
    void databaseFailed(const QString &why);
    // Binds a decimal text in its normal form as the number the column's
    // NUMERIC affinity makes of it; false, with nothing bound, for any other text.
    bool bindDecimal(int parameter, const QString &decimal);
    QString lastMessage() const;
    void close();

    sqlite3 *m_db;
    // The folder the database's path was walked to, open while the database is.
    int m_folder = -1;
    // The database held nothing when it was opened: a crash can lose only
    // what this export writes, so the rows need not wait for the disk.
    bool m_empty;
    sqlite3_stmt *m_insert = nullptr;
    bool m_inTransaction = false;
    int m_sinceCommit = 0;
    qint64 m_committedRows = 0;
    // The DROP TABLE statement of the table this export made, for discard().
    QByteArray m_dropMade;
    QList<QVariant> m_row;
    // Each parameter's text or bytes while it is bound.
    std::vector<QByteArray> m_bound;
};
