/*
 * Reads and writes VB-style program settings as values under the current user's "Software\VB and
 * VBA Program Settings\<application>\<section>" key of RegistryStore. Values are saved as text
 * made by textForm() and are read back as text whatever type the stored value has; a missing key
 * gives the text of the caller's default.
 */
#include <ombRuntime/SettingsStore.h>

#include <ombRuntime/RegistryStore.h>

#include <QDateTime>

QString SettingsStore::registryPath(const QString &application, const QString &section)
{
    return QStringLiteral("Software\\VB and VBA Program Settings\\%1\\%2").arg(application, section);
}

QString SettingsStore::textForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans are written as VB writes them, "True" and "False", not in Qt's lower-case form.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits in the shortest form: 250.0 gives "250" and 0.1 gives "0.1".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QString();
    default:
        return value.toString();
    }
}

QString SettingsStore::getSetting(
    const QString &application, const QString &section, const QString &key, const QVariant &defaultValue)
{
    RegistryStore::Value v;
    if (RegistryStore::findValue(RegistryStore::CurrentUser, registryPath(application, section), key, &v)) {
        // A value written by other code may be typed: a DWORD reads as its decimal digits and a
        // multi-string as its strings joined by blanks.
        if (v.type == RegistryStore::RegDword)
            return QString::number(v.data.toUInt());
        if (v.type == RegistryStore::RegMultiSz)
            return v.data.toStringList().join(QLatin1Char(' '));
        return v.data.toString();
    }
    return textForm(defaultValue);
}

void SettingsStore::saveSetting(
    const QString &application, const QString &section, const QString &key, const QVariant &value)
{
    RegistryStore::Value v;
    v.name = key;
    v.type = RegistryStore::RegSz;
    // Every type is stored as a plain string, so a later read gives back exactly this text; a
    // failed write is not reported.
    v.data = textForm(value);
    RegistryStore::setValue(RegistryStore::CurrentUser, registryPath(application, section), v);
}

void SettingsStore::deleteSetting(const QString &application, const QString &section, const QString &key)
{
    // An empty key deletes the whole section, with every key under it.
    if (key.isEmpty())
        RegistryStore::deleteKey(RegistryStore::CurrentUser, registryPath(application, section), true);
    else
        RegistryStore::deleteValue(RegistryStore::CurrentUser, registryPath(application, section), key);
}

QStringList SettingsStore::keys(const QString &application, const QString &section)
{
    QStringList out;
    // Names come in the order the values were first saved, as values() keeps them.
    for (const auto &v : RegistryStore::values(RegistryStore::CurrentUser, registryPath(application, section)))
        out << v.name;
    return out;
}
