#pragma once
#include <QString>
#include <QVariant>

// Section "Startup" of the application "Ombrix40": connection options, display
// colours and the remembered logon. Values are text; a missing key reads back as
// the text form of the default the reader passes (False -> "False", 250 -> "250").
QString GetStartupSetting(const QString &key, const QVariant &defaultValue);
void SaveStartupSetting(const QString &key, const QVariant &value);

// The application and title names the settings live under.
inline QString startupApplication() { return QStringLiteral("Ombrix40"); }
inline QString programTitle() { return QStringLiteral("Ombrix Enterprise"); }
