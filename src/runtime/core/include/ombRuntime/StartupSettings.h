#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QString>
#include <QVariant>

// Section "Startup" of the application "Ombrix40": connection options, display
// colours, the stored procedure library and the remembered logon. Values are
// text; a missing key reads back as the text form of the default the reader
// passes (False -> "False", 250 -> "250").
OMB_RUNTIME_EXPORT QString GetStartupSetting(const QString &key, const QVariant &defaultValue);
OMB_RUNTIME_EXPORT void SaveStartupSetting(const QString &key, const QVariant &value);

// The application and title names the settings live under.
inline QString startupApplication()
{
    return QStringLiteral("Ombrix40");
}
inline QString programTitle()
{
    return QStringLiteral("Ombrix Enterprise");
}
