#pragma once
#include "aspFields.h"

#include <QList>
#include <QString>

#include <memory>

// What the page writer reads of the page wizard: the global page settings, the
// statement with the source and default of each parameter, and the chosen
// fields in display order.
struct AspPageSettings
{
    // One parameter of the statement, in parameter order.
    struct Parameter
    {
        QString Source; // the request field the page reads it from
        QString Default; // a VBScript expression used when the request has no value
        qint32 AdoType = 0;
    };

    QString ConnectionText;
    QString PageTitle;
    bool UseStyleSheet = false;
    QString StyleSheet;
    QString CommandText;
    QList<Parameter> Parameters;
    QList<std::shared_ptr<aspFields>> PrintFields;
};
