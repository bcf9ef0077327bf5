/*
 * Lets catalog tests control the program-wide values the catalog model reads. The constructor
 * resets CatalogModel and installs a CatalogContext whose lambdas read this object's public fields
 * when called, so a test may set the connection, separator, AS/400 mode or skip count after
 * construction. Each progress sink the factory hands out is a RecordingProgress that writes into
 * the shared ProgressLog. The destructor resets the model and installs an empty context, so no
 * lambda holding this outlives the object.
 */
#pragma once
#include "AdoConnection.h"
#include "CatalogModel.h"
#include "ITableLoadProgress.h"

#include <QStringList>

#include <functional>
#include <memory>

// What a progress window would have shown, for the host table-list load.
struct ProgressLog
{
    // Number of progress sinks the catalog asked for, one per factory call.
    int sinks = 0;
    QStringList events;
    // -1 means setMaximum or setValue has not been called yet.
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
        // The hook fires only here, once the load knows its count, to simulate window events
        // arriving during the load.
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
    // Shared with the context, so the log stays readable after the catalog destroys this sink.
    std::shared_ptr<ProgressLog> m_log;
};

// The program-wide values the catalog reads, held by the test and reset around it.
class CatalogTestContext
{
public:
    CatalogTestContext()
    {
        CatalogModel::Reset();
        CatalogContext ctx;
        // Each lambda captures this, which is why copying is deleted below: a copy would leave the
        // model reading the original's fields.
        ctx.connection = [this] { return connection; };
        ctx.catalogSeparator = [this] { return separator; };
        ctx.as400Mode = [this] { return as400; };
        ctx.skipCharCount = [this] { return skip; };
        ctx.progressFactory = [this]() -> std::unique_ptr<ITableLoadProgress> {
            ++progress->sinks;
            return std::make_unique<RecordingProgress>(progress);
        };
        CatalogModel::SetContext(ctx);
    }
    ~CatalogTestContext()
    {
        CatalogModel::Reset();
        CatalogModel::SetContext(CatalogContext {});
    }
    CatalogTestContext(const CatalogTestContext &) = delete;
    CatalogTestContext &operator=(const CatalogTestContext &) = delete;

    AdoConnectionPtr open(const QString &connectionString)
    {
        connection = AdoConnection::create();
        connection->Open(connectionString);
        return connection;
    }

    AdoConnectionPtr connection;
    QString separator = QStringLiteral(".");
    bool as400 = false;
    int skip = 0;
    std::shared_ptr<ProgressLog> progress = std::make_shared<ProgressLog>();
};
