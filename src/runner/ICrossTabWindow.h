#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QString>
#include <QStringList>

// The cross-tab window a configured cross-tab setup opens: it reads the
// recordset to its end and lays it out on the chosen axes, then is shown and
// owns itself. Without a registered window the configured setup opens nothing.
class ICrossTabWindow
{
public:
    virtual ~ICrossTabWindow() = default;
    // browseType: 0 "2 Dimensional", 1 "3 Dimensional".
    virtual void SetupCrossTab(const AdoRecordsetPtr &rs, int browseType, const QString &xField, const QString &yField,
        const QString &zField, const QStringList &aggregateFields)
        = 0;
    virtual void Show() = 0;
};
