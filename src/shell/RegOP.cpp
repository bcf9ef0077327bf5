/*
 * Wraps one key of a registry store for reading and writing named values. The root and key path
 * are set first; open() makes or opens the key lazily, every operation calls it, and a change of
 * root or path reopens it. value() reads through a lower-cased cache that loadCache fills and that
 * writes and successful deletes empty, while AllValues, ValueCount and KeyCount go to the store
 * each time. The m_options bits decide whether errors are shown, strings are expanded,
 * multi-strings come back as lists and numbers are written as text.
 */
#include "RegOP.h"

#include <ombRuntime/RegistryStore.h>
#include <ombRuntime/UserPrompt.h>

#include <QProcessEnvironment>
#include <QRegularExpression>

RegOP::RegOP()
    : m_root(RegistryStore::CurrentUser)
{
}

void RegOP::setRoot(quint32 root)
{
    const bool changed = root != m_root;
    m_root = root;
    // Only a key already set is reopened; before that, the new root just waits for the first
    // open().
    if (!m_key.isEmpty() && changed) {
        m_open = false;
        open();
    }
}

void RegOP::setKey(const QString &path)
{
    if (path.isEmpty())
        return;
    // The first path is only stored, and the key is opened on first use; a later path that differs
    // only in case is ignored, and the stored spelling is kept.
    if (m_key.isEmpty()) {
        m_key = path;
        return;
    }
    if (path.compare(m_key, Qt::CaseInsensitive) != 0) {
        m_key = path;
        m_open = false;
        open();
    }
}

void RegOP::setOptions(int options)
{
    // Any value outside 0–15 is ignored, and the previous options stay.
    if (options >= 0 && options <= 15)
        m_options = options;
}

void RegOP::report(const QString &message) const
{
    if (m_options & ShowErrors)
        UserPrompt::current().ask(
            { .text = message, .title = QStringLiteral("Registry Error"), .icon = UserPrompt::Icon::Warning });
}

bool RegOP::open()
{
    if (m_key.isEmpty()) {
        report(QStringLiteral("No Key name specified!"));
        return false;
    }
    if (m_open)
        return true;
    // A root of 0 falls back to the current user's root.
    if (m_root == 0)
        m_root = RegistryStore::CurrentUser;
    if (!RegistryStore::createKey(m_root, m_key)) {
        report(QStringLiteral("Could not open Registry Key!"));
        return false;
    }
    m_open = true;
    m_cache.clear();
    m_cacheLoaded = false;
    return true;
}

QVariant RegOP::convertForRead(quint32 type, const QVariant &data) const
{
    switch (type) {
    case RegistryStore::RegSz:
        // Only the text up to the first NUL is kept.
        return data.toString().section(QChar(0), 0, 0);
    case RegistryStore::RegExpandSz: {
        QString text = data.toString().section(QChar(0), 0, 0);
        if (m_options & ExpandStrings) {
            const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            static const QRegularExpression ref(QStringLiteral("%([^%]+)%"));
            QString out;
            int last = 0;
            auto it = ref.globalMatch(text);
            while (it.hasNext()) {
                const auto m = it.next();
                out += text.mid(last, m.capturedStart() - last);
                // Example: with HOME set, "%HOME%\x" becomes its value followed by "\x"; an unset
                // "%NOPE%" stays as written.
                out += env.contains(m.captured(1)) ? env.value(m.captured(1)) : m.captured(0);
                last = int(m.capturedEnd());
            }
            text = out + text.mid(last);
        }
        return text;
    }
    case RegistryStore::RegDword:
        // Read as unsigned and cast to signed 32 bits, so 0xFFFFFFFF reads as -1.
        return QVariant(qint32(data.toUInt()));
    case RegistryStore::RegMultiSz: {
        const QStringList parts = data.toStringList();
        if (m_options & MultiStringsAsArrays)
            return parts;
        return parts.join(QChar(0));
    }
    default:
        return QStringLiteral("(unsupported data format)");
    }
}

void RegOP::loadCache()
{
    if (m_cacheLoaded || !open())
        return;
    m_cache.clear();
    for (const auto &v : RegistryStore::values(m_root, m_key))
        m_cache.insert(v.name.toLower(), convertForRead(v.type, v.data));
    m_cacheLoaded = true;
    ++m_loadCount;
}

QVariant RegOP::value(const QString &name)
{
    loadCache();
    // A missing name gives an invalid QVariant.
    return m_cache.value(name.toLower());
}

QList<std::pair<QString, QVariant>> RegOP::AllValues()
{
    QList<std::pair<QString, QVariant>> out;
    if (!open())
        return out;
    // Reads the store directly, with the names in their own case, not through the cache.
    for (const auto &v : RegistryStore::values(m_root, m_key))
        out.append({ v.name, convertForRead(v.type, v.data) });
    return out;
}

QStringList RegOP::AllKeys()
{
    if (!open())
        return {};
    return RegistryStore::subKeys(m_root, m_key);
}

namespace {

// A reference %NAME% to a variable of the process environment makes a string expandable.
bool referencesEnvironment(const QString &text)
{
    if (text.count(QLatin1Char('%')) < 2)
        return false;
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    // Only the first 100 variable names are checked, case-insensitively.
    for (int i = 0; i < names.size() && i < 100; ++i)
        if (text.contains(QLatin1Char('%') + names.at(i) + QLatin1Char('%'), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        return true;
    default:
        return false;
    }
}

// Long, LongLong and ULongLong count as numbers but not as integers, so such a value is written as
// RegSz text rather than a DWORD.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

void RegOP::setValue(const QString &name, const QVariant &value)
{
    if (!value.isValid())
        return;
    if (!open())
        return;
    QVariant v = value;
    RegistryStore::Value existing;
    // An existing value's type steers the conversion: a number written over a string value becomes
    // text, and text written over a DWORD must parse as an int, or std::invalid_argument is
    // thrown.
    if (RegistryStore::findValue(m_root, m_key, name, &existing)) {
        switch (existing.type) {
        case RegistryStore::RegSz:
        case RegistryStore::RegExpandSz:
            v = v.toString();
            break;
        case RegistryStore::RegDword: {
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok)
                throw std::invalid_argument("value cannot be converted to a 32-bit integer");
            v = n;
            break;
        }
        case RegistryStore::RegMultiSz:
            break;
        default:
            report(QStringLiteral("Existing value has unsupported data type and will not be overwritten"));
            return;
        }
    }
    if ((m_options & NumbersAsStrings) && isNumber(v))
        v = v.toString();
    // The unnamed default value is always written as text.
    if (name.isEmpty())
        v = v.toString();

    RegistryStore::Value out;
    out.name = name;
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) {
        out.type = RegistryStore::RegMultiSz;
        out.data = v.toStringList();
    } else if (isInteger(v)) {
        out.type = RegistryStore::RegDword;
        // Negative ints wrap on the cast: -1 is stored as 0xFFFFFFFF.
        out.data = quint32(v.toInt());
    } else if (v.typeId() == QMetaType::QString) {
        out.type = referencesEnvironment(v.toString()) ? RegistryStore::RegExpandSz : RegistryStore::RegSz;
        out.data = v.toString();
    } else {
        out.type = RegistryStore::RegSz;
        out.data = v.toString();
    }
    RegistryStore::setValue(m_root, m_key, out);
    m_cache.clear();
    m_cacheLoaded = false;
}

bool RegOP::DeleteValue(const QString &name)
{
    if (!open())
        return false;
    const bool ok = RegistryStore::deleteValue(m_root, m_key, name);
    if (ok) {
        m_cache.clear();
        m_cacheLoaded = false;
    }
    return ok;
}

bool RegOP::DeleteKey()
{
    if (m_key.isEmpty()) {
        report(QStringLiteral("No Key name specified!"));
        return false;
    }
    const int slash = int(m_key.lastIndexOf(QLatin1Char('\\')));
    if (slash < 0 || slash == m_key.size() - 1)
        return false;
    // Example: Software\App\Sub deletes Sub under Software\App, and this object is left pointing
    // at the parent; a path with no backslash, or one ending in a backslash, returns false with
    // nothing changed.
    const QString child = m_key.mid(slash + 1);
    m_key = m_key.left(slash);
    m_open = false;
    if (!open())
        return false;
    const bool ok = RegistryStore::deleteKey(m_root, m_key + QLatin1Char('\\') + child, true);
    if (ok) {
        m_cache.clear();
        m_cacheLoaded = false;
    }
    return ok;
}

int RegOP::ValueCount()
{
    if (!open())
        return 0;
    // Counted from the store, not the cache; 0 when the key cannot be opened.
    return int(RegistryStore::values(m_root, m_key).size());
}

int RegOP::KeyCount()
{
    if (!open())
        return 0;
    return int(RegistryStore::subKeys(m_root, m_key).size());
}
