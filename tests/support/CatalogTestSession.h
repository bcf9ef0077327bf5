#pragma once
#include "CatalogModel.h"
#include "ColDef.h"
#include "ITableLoadProgress.h"
#include "ScopedSession.h"
#include "TableDef.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/Windows.h>

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

// Names of a collection's items, in collection order.
inline QStringList tableNames(const TableCollection &tables)
{
    QStringList out;
    for (const TableDefPtr &t : tables)
        out << t->Name();
    return out;
}

inline QStringList columnNames(const ColumnCollection &cols)
{
    QStringList out;
    for (const ColDefPtr &c : cols)
        out << c->Name();
    return out;
}

// What a progress window would have shown, for the host table-list load.
struct ProgressLog
{
    int sinks = 0;
    QStringList events;
    int maximum = -1;
    int value = -1;
    bool open = false;
    // Runs where the load lets other window events run (after the count).
    std::function<void()> whileLoading;
};

class RecordingProgress : public ITableLoadProgress
{
public:
    explicit RecordingProgress(std::shared_ptr<ProgressLog> log)
        : m_log(std::move(log))
    {
    }
    void started(const QString &library) override
    {
        m_log->open = true;
        m_log->events << QStringLiteral("started ") + library;
    }
    void setStatus(const QString &text) override { m_log->events << text; }
    void setMaximum(int maximum) override
    {
        m_log->maximum = maximum;
        if (m_log->whileLoading)
            m_log->whileLoading();
    }
    void setValue(int value) override { m_log->value = value; }
    void finished() override
    {
        m_log->open = false;
        m_log->events << QStringLiteral("finished");
    }

private:
    std::shared_ptr<ProgressLog> m_log;
};

// A progress interface that records its steps and cancels after a number of them.
class RecordedProgress : public Progress
{
public:
    void step(qint64 done, qint64 total) override
    {
        steps << qMakePair(done, total);
        if (cancelAfter >= 0 && steps.size() >= cancelAfter)
            m_cancelled = true;
    }
    bool cancelled() const override { return m_cancelled; }

    QList<QPair<qint64, qint64>> steps;
    int cancelAfter = -1;

private:
    bool m_cancelled = false;
};

// A Session of the test's own, which the catalog model reads, and a recorded
// progress window; the catalog is emptied before and after the test.
class CatalogTestSession
{
public:
    CatalogTestSession()
    {
        CatalogModel::Reset();
        Windows::registerFactory<ITableLoadProgress>([this]() -> ITableLoadProgress * {
            ++progress->sinks;
            return new RecordingProgress(progress);
        });
    }
    ~CatalogTestSession()
    {
        CatalogModel::Reset();
        Windows::unregisterFactory<ITableLoadProgress>();
    }
    CatalogTestSession(const CatalogTestSession &) = delete;
    CatalogTestSession &operator=(const CatalogTestSession &) = delete;

    // Opens a new main connection.
    AdoConnectionPtr open(const QString &connectionString)
    {
        const AdoConnectionPtr connection = AdoConnection::create();
        connection->Open(connectionString);
        session->setMainConnection(connection);
        return connection;
    }
    AdoConnectionPtr connection() { return session->MainConnection(); }

    ScopedSession session;
    std::shared_ptr<ProgressLog> progress = std::make_shared<ProgressLog>();
};
