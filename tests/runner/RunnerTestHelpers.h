#pragma once
#include "AdoHelpers.h"
#include "BindValue.h"
#include "IDataWindow.h"
#include "SQLStmtRunner.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <memory>

// Records a runner's events, in order, as a starter would see them. With
// dropOnEnd the recorder lets go of the runner when the run ends, as the SQL
// editor does, so the runner must keep itself alive to the end of its member.
class EventRecorder : public QObject
{
public:
    EventRecorder(std::shared_ptr<SQLStmtRunner> runner, QStringList *log, bool dropOnEnd = false)
        : m_runner(std::move(runner))
        , m_log(log)
    {
        SQLStmtRunner *r = m_runner.get();
        connect(r, &SQLStmtRunner::StatementHasParms, this,
            [this](qint32 n) { *m_log << QStringLiteral("StatementHasParms(%1)").arg(n); });
        connect(r, &SQLStmtRunner::StatementPrep, this, [this] { *m_log << QStringLiteral("StatementPrep"); });
        connect(r, &SQLStmtRunner::StatementExecute, this, [this] { *m_log << QStringLiteral("StatementExecute"); });
        connect(r, &SQLStmtRunner::ParametersRefresh, this, [this] { *m_log << QStringLiteral("ParametersRefresh"); });
        connect(r, &SQLStmtRunner::OpenComplete, this, [this] { *m_log << QStringLiteral("OpenComplete"); });
        connect(
            r, &SQLStmtRunner::FirstFetchComplete, this, [this] { *m_log << QStringLiteral("FirstFetchComplete"); });
        connect(r, &SQLStmtRunner::FetchMoreComplete, this, [this] { *m_log << QStringLiteral("FetchMoreComplete"); });
        connect(r, &SQLStmtRunner::RunComplete, this, [this, r, dropOnEnd] {
            *m_log << QStringLiteral("RunComplete");
            totalRecords = r->TotalRecords();
            recordsEffected = r->RecordsEffected;
            timeTotal = r->TimeTotal();
            rps = r->RPS();
            if (dropOnEnd)
                m_runner.reset();
        });
        connect(r, &SQLStmtRunner::RunCanceled, this, [this, dropOnEnd] {
            *m_log << QStringLiteral("RunCanceled");
            if (dropOnEnd)
                m_runner.reset();
        });
        // Kept apart from the log: a server's notices may come with any statement.
        connect(r, &SQLStmtRunner::StatementWarning, this,
            [this](const QString &op, const QString &desc, const QString &state, const QVariant &) {
                warnings << op + QLatin1Char(' ') + state + QStringLiteral(": ") + desc;
            });
        connect(r, &SQLStmtRunner::StatementError, this,
            [this, dropOnEnd](const QString &op, const QString &desc, const QString &state, const QVariant &native) {
                *m_log << QStringLiteral("StatementError(%1)").arg(op);
                operation = op;
                description = desc;
                sqlState = state;
                nativeError = native;
                if (dropOnEnd)
                    m_runner.reset();
            });
    }

    std::shared_ptr<SQLStmtRunner> runner() const { return m_runner; }
    // Lets go of the runner but goes on recording its events while it lives.
    void dropRunner() { m_runner.reset(); }

    QString operation, description, sqlState;
    QVariant nativeError;
    // "operation SQLSTATE: text" of each StatementWarning.
    QStringList warnings;
    qint32 totalRecords = -1, recordsEffected = -1;
    QString timeTotal, rps;

private:
    std::shared_ptr<SQLStmtRunner> m_runner;
    QStringList *m_log;
};

// Collects rows as the texts of their values.
class TextRows : public RowSink
{
public:
    explicit TextRows(QList<QStringList> *rows)
        : m_rows(rows)
    {
    }
    void begin(const AdoFields &) override { }
    void row(const ResultRow &row) override
    {
        QStringList texts;
        for (int c = 0; c < row.count(); ++c)
            texts << row.value(c).toString();
        *m_rows << texts;
    }

private:
    QList<QStringList> *m_rows;
};

// A result window that records what the runner asks of it and reads its first
// batch through the runner's cursor as the real one does: up to the cache size
// minus one rows (20 with a cache of one).
class FakeDataWindow : public QObject, public IDataWindow
{
public:
    explicit FakeDataWindow(QStringList *log)
        : m_log(log)
    {
    }

    void setMyStmtRunner(const std::shared_ptr<SQLStmtRunner> &runner) override
    {
        *m_log << (runner ? QStringLiteral("DW.setMyStmtRunner") : QStringLiteral("DW.setMyStmtRunner(null)"));
        m_runner = runner;
    }
    std::shared_ptr<SQLStmtRunner> myStmtRunner() const override { return m_runner; }
    void SetupDW(const std::shared_ptr<ResultCursor> &result, const AdoCommandPtr &cmd) override
    {
        *m_log << QStringLiteral("DW.SetupDW");
        cursor = result;
        command = cmd;
        rows.clear();
        const long cache = cursor->recordset()->CacheSize();
        TextRows sink(&rows);
        cursor->readBatch(cache == 1 ? 20 : int(cache - 1), sink);
    }
    // Every remaining row, as the result window's Fetch Remaining Records
    // reads them (yielding to the event loop), until stopAt rows are shown.
    void readRest() override
    {
        *m_log << QStringLiteral("DW.readRest");
        if (!cursor)
            return;
        class Rows : public TextRows
        {
        public:
            explicit Rows(FakeDataWindow &w)
                : TextRows(&w.rows)
                , m_w(w)
            {
            }
            bool takesNoMore() const override { return m_w.stopAt > 0 && m_w.rows.size() >= m_w.stopAt; }

        private:
            const FakeDataWindow &m_w;
        } sink(*this);
        class Never : public Progress
        {
        public:
            void step(qint64, qint64) override { }
            bool cancelled() const override { return false; }
        } progress;
        const std::shared_ptr<ResultCursor> reading = cursor;
        reading->readAll(sink, progress);
    }
    void setResultSetNumber(int number) override { resultSet = number; }
    void Show() override
    {
        *m_log << QStringLiteral("DW.Show");
        shown = true;
    }
    void Hide() override
    {
        *m_log << QStringLiteral("DW.Hide");
        shown = false;
    }
    void Unload() override
    {
        *m_log << QStringLiteral("DW.Unload");
        unloaded = true;
    }
    QObject *qobject() override { return this; }

    // The window's own closing, as the result window does it.
    void closeByUser()
    {
        if (m_runner)
            m_runner->releaseDataWindow(this);
        m_runner.reset();
        cursor.reset();
    }

    // The first value of each row read: the ids of the parameter tables' rows.
    QStringList firstValues() const
    {
        QStringList out;
        for (const QStringList &row : rows)
            out << row.value(0);
        return out;
    }

    QList<QStringList> rows;
    std::shared_ptr<ResultCursor> cursor;
    AdoCommandPtr command;
    bool shown = false;
    bool unloaded = false;
    int resultSet = 0; // setResultSetNumber's, 0 before
    qsizetype stopAt = 0; // readRest stops once the window shows this many rows; 0 never

private:
    QStringList *m_log;
    std::shared_ptr<SQLStmtRunner> m_runner;
};

// Registers a result-window factory that makes FakeDataWindows and keeps them,
// for its own lifetime.
struct FakeDataWindows
{
    explicit FakeDataWindows(QStringList *log)
    {
        Windows::registerFactory<IDataWindow>(
            [this, log]() -> IDataWindow * {
                windows.push_back(std::make_unique<FakeDataWindow>(log));
                return windows.back().get();
            },
            &registration);
    }
    ~FakeDataWindows()
    {
        for (auto &w : windows)
            w->closeByUser();
    }
    FakeDataWindow *last() const { return windows.empty() ? nullptr : windows.back().get(); }
    std::vector<std::unique_ptr<FakeDataWindow>> windows;
    QObject registration;
};

// The open parameter dialog (a top-level window while no frame exists).
template <typename T> T *findTopLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *t = qobject_cast<T *>(w))
                return t;
    return nullptr;
}

// A statement with a parameter gives what the same statement gives with the
// typed value written in its place as a literal of the parameter's type. One
// row per kind of value, run against the table ParameterTable::create makes, on
// SQLite (whose driver gives every marker as text: the value's own form
// decides) and on PostgreSQL (whose driver describes each marker).
struct ParameterLiteralCase
{
    const char *name;
    // The condition, with %1 for the marker or the literal.
    const char *sqliteWhere;
    const char *postgresWhere;
    const char *typed;
    const char *sqliteLiteral;
    const char *postgresLiteral;
    // The ids the literal statement selects on both.
    QStringList ids;
};

inline const QList<ParameterLiteralCase> &parameterLiteralCases()
{
    static const QList<ParameterLiteralCase> cases {
        // A computed column has no type of its own on SQLite: a text never equals
        // or exceeds a number there, so the typed 79 must bind as a number.
        { "integer", "i + 0 > %1", "i + 0 > %1", "79", "79", "79", { "2", "3" } },
        { "decimal", "n + 0 > %1", "n + 0 > %1", "12.25", "12.25", "12.25", { "2", "3" } },
        { "double", "f * 1 > %1", "f * 1 > %1", "1.5e3", "1.5e3", "1.5e3", { "2", "3" } },
        // A leading zero makes it a code: it stays the text it was typed as.
        { "text that looks like a number", "t = %1", "t = %1", "007", "'007'", "'007'", { "1" } },
        { "date", "d > %1", "d > %1", "2024-03-04", "'2024-03-04'", "DATE '2024-03-04'", { "2", "3" } },
        { "time", "tm < %1", "tm < %1", "10:30", "'10:30'", "TIME '10:30'", { "1" } },
        { "timestamp", "ts >= %1", "ts >= %1", "2024-03-05 16:45:00", "'2024-03-05 16:45:00'",
            "TIMESTAMP '2024-03-05 16:45:00'", { "2", "3" } },
        { "NULL", "i IS %1", "i IS NOT DISTINCT FROM %1", "#NULL#", "NULL", "NULL", { "4" } },
    };
    return cases;
}

struct ParameterTable
{
    // The rows the cases select from, in the table `name`.
    static QStringList statements(const QString &name)
    {
        return {
            QStringLiteral("create table %1 (id integer, i integer, n decimal(9,2), f double precision, "
                           "t varchar(10), d date, tm time, ts timestamp)")
                .arg(name),
            QStringLiteral("insert into %1 values (1, 50, 12.00, 1000.5, '007', '2024-03-01', '09:15:00', "
                           "'2024-03-05 09:00:00')")
                .arg(name),
            QStringLiteral("insert into %1 values (2, 80, 12.50, 1500.25, '7', '2024-03-05', '10:30:00', "
                           "'2024-03-05 16:45:00')")
                .arg(name),
            QStringLiteral("insert into %1 values (3, 100, 13.75, 2000, '8', '2024-04-01', '11:00:00', "
                           "'2024-03-06 08:00:00')")
                .arg(name),
            QStringLiteral("insert into %1 values (4, NULL, NULL, NULL, NULL, NULL, NULL, NULL)").arg(name),
        };
    }
    static QString select(const QString &name, const char *where, const QString &operand)
    {
        return QStringLiteral("SELECT id FROM %1 WHERE %2 ORDER BY id")
            .arg(name, QString::fromUtf8(where).arg(operand));
    }
};

inline QStringList firstColumn(const AdoRecordsetPtr &rs)
{
    QStringList out;
    for (; rs->State() && !rs->Eof(); rs->MoveNext())
        out << rs->Fields().Item(0).Value().toString();
    return out;
}

// The typed text bound as the parameter dialog binds it, straight through the
// command: the conversion by the parameter's type, then the execution.
inline QStringList idsThroughTheCommand(const AdoConnectionPtr &con, const QString &sql, const QString &typed)
{
    const AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(con);
    cmd->setCommandText(sql);
    cmd->Parameters().Refresh();
    if (cmd->Parameters().Count() != 1)
        return { QStringLiteral("(%1 parameters)").arg(cmd->Parameters().Count()) };
    AdoParameter &p = cmd->Parameters().Item(0);
    const qint64 length = AdoHelpers::isNumericType(p.Type()) ? p.Precision() : p.Size();
    QVariant value;
    QString message;
    if (!BindValue::convert(p.Type(), length, typed, 1, &value, &message))
        return { message };
    p.setValue(value);
    return firstColumn(cmd->Execute());
}
