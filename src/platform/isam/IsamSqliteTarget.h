#pragma once
#include "IsamTarget.h"

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The "Access" target: a table in a SQLite database file that exists. Names
// are quoted, rows go in through one prepared INSERT inside transactions of
// many rows, and a refused row is undone by itself.
class IsamSqliteTarget : public IsamTarget
{
public:
    // Rows per transaction: few commits, since each waits for the disk; a
    // stopped export still keeps every row it wrote (finish() commits them).
    static constexpr int RowsPerCommit = 250000;

    static std::unique_ptr<IsamSqliteTarget> open(const QString &path, QString *error);
    static bool createDatabase(const QString &path, QString *error);
    ~IsamSqliteTarget() override;

    bool tableExists(const QString &name) const override;
    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;

    // The column type the database is given for a type of the wizard.
    static QString declaredType(const IsamType &type);

private:
    explicit IsamSqliteTarget(sqlite3 *db);
    bool exec(const char *sql);
    QString lastMessage() const;
    void close();

    sqlite3 *m_db;
    sqlite3_stmt *m_insert = nullptr;
    bool m_inTransaction = false;
    int m_sinceCommit = 0;
    QList<QVariant> m_row;
    QByteArray m_scratch;
};
