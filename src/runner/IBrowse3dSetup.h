#pragma once
#include "AdoRecordset.h"

#include <QStringList>

#include <memory>

class QObject;
class SQLStmtRunner;

// The cross-tab setup dialog as the runner uses it. Its object (qobject()) must
// declare the signals BrowseConfigured() and BrowseCanceled(); the runner
// connects to them by name and reads the chosen axes when configured.
class IBrowse3dSetup
{
public:
    virtual ~IBrowse3dSetup() = default;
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
