#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class SQLStmtRunner;

// The cross-tab setup dialog as the runner uses it. The runner gives the
// dialog its handlers for the dialog's two ends and reads the chosen axes when
// it is configured.
class IBrowse3dSetup
{
public:
    virtual ~IBrowse3dSetup() = default;
    // configured: the user chose the axes (OK); canceled: the user cancelled.
    virtual void setHandlers(std::function<void()> configured, std::function<void()> canceled) = 0;
    // Lists the recordset's fields and keeps both references until OK or Cancel.
    virtual void SetupScreen(const AdoRecordsetPtr &rs, const std::shared_ptr<SQLStmtRunner> &runner) = 0;
    virtual void Show() = 0;
    // 0 "2 Dimensional", 1 "3 Dimensional"
    virtual int browseType() const = 0;
    virtual QString xField() const = 0;
    virtual QString yField() const = 0;
    virtual QString zField() const = 0;
    virtual QStringList aggregateFields() const = 0;
    virtual void Unload() = 0;
    virtual QObject *qobject() = 0;
};
