#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ombRuntime/RuntimeExport.h>

// The per-user settings store: text values addressed by application, section and
// key, read with a default. It lives in the per-user registry under
// "Software\VB and VBA Program Settings\<application>\<section>", so the
// registry access class sees the same values.
class OMB_RUNTIME_EXPORT SettingsStore
{
public:
    // The stored text, or the default's text form when the key is absent.
    static QString getSetting(const QString &application, const QString &section, const QString &key,
        const QVariant &defaultValue = QString());
    // Stores the value's text form (numbers as plain decimal, Booleans "True"/"False").
    static void saveSetting(
        const QString &application, const QString &section, const QString &key, const QVariant &value);
    static void deleteSetting(const QString &application, const QString &section, const QString &key = QString());
    static QStringList keys(const QString &application, const QString &section);

    // The text form used for every stored value.
    static QString textForm(const QVariant &value);
    static QString registryPath(const QString &application, const QString &section);
};
