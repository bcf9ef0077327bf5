/*
 * Reads and saves single values under the Startup section of startupApplication()'s settings,
 * through SettingsStore.
 */
#include <ombRuntime/StartupSettings.h>

#include <ombRuntime/SettingsStore.h>

QString GetStartupSetting(const QString &key, const QVariant &defaultValue)
{
    return SettingsStore::getSetting(startupApplication(), QStringLiteral("Startup"), key, defaultValue);
}

void SaveStartupSetting(const QString &key, const QVariant &value)
{
    SettingsStore::saveSetting(startupApplication(), QStringLiteral("Startup"), key, value);
}
