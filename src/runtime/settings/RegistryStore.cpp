/*
 * Keeps a registry-like tree of keys and typed values in INI files through QSettings, one file per
 * root under the organization "Ombrix". Each public function opens the root's file afresh, walks
 * the backslash-separated path with resolve(), which matches each key name without regard to case,
 * then reads or changes the group it finds and syncs before it reports the status. A key is a
 * group kept alive by its "@key" entry. Its values are entries named "v_" plus the hex of the
 * name's UTF-8 bytes, listed in the group's "@order" entry so that values() gives them in the
 * order they were first set. encode() and decode() turn a typed value into tagged text and back.
 */
#include <ombRuntime/RegistryStore.h>

#include <QSettings>

namespace {

// Keys exist even without values; this marker entry keeps an empty group alive.
const QString KeyMarker = QStringLiteral("@key");
// The hex names of a group's values, joined by '/', in the order each was first set; hex digits
// never hold '/', so the split in valueOrder() is unambiguous.
const QString OrderEntry = QStringLiteral("@order");

QString rootName(quint32 root)
{
    switch (root) {
    case RegistryStore::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegistryStore::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegistryStore::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    default:
        // A root without a name of its own gets its number as eight zero-padded hex digits, so 5
        // gives "HKEY_00000005" and each number has a file of its own.
        return QStringLiteral("HKEY_%1").arg(root, 8, 16, QLatin1Char('0'));
    }
}

std::unique_ptr<QSettings> open(quint32 root)
{
    // Every call builds its own QSettings on the same user-scope INI file; no settings object is
    // kept between calls.
    auto s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ombrix"),
        QStringLiteral("registry-") + rootName(root));
    return s;
}

QStringList components(const QString &path)
{
    // Empty parts are dropped, so a leading, trailing or doubled backslash changes nothing and an
    // empty path has no components at all.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// A key name may hold '/', which QSettings takes as a group separator. It is
// stored as '\\', the one character no key name can hold, so names stored
// before keep reading as themselves.
QString storedGroup(const QString &keyName)
{
    return QString(keyName).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString keyName(const QString &storedGroupName)
{
    return QString(storedGroupName).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Walks the path in the settings, matching each component without regard to
// case. Returns the group path as stored ("" for the root itself), or a null
// string when a component is missing and create is false.
QString resolve(QSettings &s, const QString &path, bool create)
{
    // An empty but non-null start: the root resolves to "" while a missing key gives a null
    // string, and that is the difference callers test with isNull().
    QString prefix = QStringLiteral("");
    for (const QString &part : components(path)) {
        if (!prefix.isEmpty())
            s.beginGroup(prefix);
        // childGroups() lists the groups right under prefix, or the file's top-level groups while
        // prefix is still empty, which is why no group is begun for the root.
        const QStringList groups = s.childGroups();
        if (!prefix.isEmpty())
            s.endGroup();
        QString match;
        const QString stored = storedGroup(part);
        for (const QString &g : groups)
            if (g.compare(stored, Qt::CaseInsensitive) == 0) {
                match = g;
                break;
            }
        const bool created = match.isEmpty();
        if (created) {
            if (!create)
                return QString();
            match = stored;
        }
        prefix = prefix.isEmpty() ? match : prefix + QLatin1Char('/') + match;
        // A new group has no entries yet, so the marker is written to make it exist; creating
        // "Software\New\Sub" where only Software exists writes "Software/New/@key" and then
        // "Software/New/Sub/@key".
        if (created)
            s.setValue(prefix + QLatin1Char('/') + KeyMarker, QString());
    }
    return prefix;
}

// Stored text of a value: strings stay readable; other types carry a tag.
QString encode(const RegistryStore::Value &v)
{
    switch (v.type) {
    case RegistryStore::RegSz: {
        const QString t = v.data.toString();
        // A string that itself begins with '@' would be read back as a tag, so it is stored behind
        // "@sz:": "@home" becomes "@sz:@home".
        return t.startsWith(QLatin1Char('@')) ? QStringLiteral("@sz:") + t : t;
    }
    case RegistryStore::RegExpandSz:
        return QStringLiteral("@expand:") + v.data.toString();
    case RegistryStore::RegDword:
        return QStringLiteral("@dword:") + QString::number(v.data.toUInt());
    case RegistryStore::RegMultiSz: {
        QStringList parts;
        for (const QString &p : v.data.toStringList())
            parts << QString::fromLatin1(p.toUtf8().toBase64());
        return QStringLiteral("@multi:") + parts.join(QLatin1Char(','));
    }
    default:
        // Any other type keeps its number in the tag: type 3 with the bytes 00 01 gives
        // "@bin3:AAE=".
        return QStringLiteral("@bin%1:").arg(quint32(v.type)) + QString::fromLatin1(v.data.toByteArray().toBase64());
    }
}

RegistryStore::Value decode(const QString &name, const QString &text)
{
    RegistryStore::Value v;
    v.name = name;
    auto tagged = [&](const char *tag) { return text.startsWith(QLatin1String(tag)); };
    // Text without a leading '@' is a plain string; a tag that matches none of those below also
    // falls back to a string holding the whole text.
    if (!text.startsWith(QLatin1Char('@'))) {
        v.type = RegistryStore::RegSz;
        v.data = text;
    } else if (tagged("@sz:")) {
        v.type = RegistryStore::RegSz;
        v.data = text.mid(4);
    } else if (tagged("@expand:")) {
        v.type = RegistryStore::RegExpandSz;
        v.data = text.mid(8);
    } else if (tagged("@dword:")) {
        v.type = RegistryStore::RegDword;
        v.data = text.mid(7).toUInt();
    } else if (tagged("@multi:")) {
        v.type = RegistryStore::RegMultiSz;
        QStringList list;
        const QString body = text.mid(7);
        // An empty body means an empty list; splitting it would give one empty element instead.
        if (!body.isEmpty())
            for (const QString &p : body.split(QLatin1Char(',')))
                list << QString::fromUtf8(QByteArray::fromBase64(p.toLatin1()));
        v.data = list;
    } else if (tagged("@bin")) {
        // The type number sits between "@bin" and the first colon: in "@bin3:AAE=" the colon is at
        // 5, so mid(4, 1) is "3".
        const int colon = text.indexOf(QLatin1Char(':'));
        v.type = RegistryStore::Type(text.mid(4, colon - 4).toUInt());
        v.data = QByteArray::fromBase64(text.mid(colon + 1).toLatin1());
    } else {
        v.type = RegistryStore::RegSz;
        v.data = text;
    }
    return v;
}

QStringList valueOrder(QSettings &s)
{
    return s.value(OrderEntry).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Value names may hold characters that INI keys cannot: store them encoded.
QString entryName(const QString &valueName)
{
    // Hex of the UTF-8 bytes keeps the INI key to letters and digits; values() rebuilds the same
    // key from the hex kept in "@order".
    return QStringLiteral("v_") + QString::fromLatin1(valueName.toUtf8().toHex());
}

} // namespace

QString RegistryStore::fileName(quint32 root)
{
    return open(root)->fileName();
}

bool RegistryStore::createKey(quint32 root, const QString &path)
{
    auto s = open(root);
    resolve(*s, path, true);
    s->sync();
    return s->status() == QSettings::NoError;
}

bool RegistryStore::keyExists(quint32 root, const QString &path)
{
    auto s = open(root);
    // True for an empty path, since the root resolves to a non-null empty group.
    return !resolve(*s, path, false).isNull();
}

QList<RegistryStore::Value> RegistryStore::values(quint32 root, const QString &path)
{
    QList<Value> out;
    auto s = open(root);
    const QString group = resolve(*s, path, false);
    if (group.isNull())
        return out;
    s->beginGroup(group);
    // Names come from "@order", not from the group's keys, so the "@key" marker is never taken for
    // a value and the list keeps its order; an order entry whose value is gone is skipped.
    for (const QString &name : valueOrder(*s)) {
        const QString realName = QString::fromUtf8(QByteArray::fromHex(name.toLatin1()));
        const QVariant raw = s->value(QStringLiteral("v_") + name);
        if (raw.isValid())
            out << decode(realName, raw.toString());
    }
    s->endGroup();
    return out;
}

bool RegistryStore::findValue(quint32 root, const QString &path, const QString &name, Value *out)
{
    // A linear search of all the key's values in stored order; the first case-insensitive match
    // wins, and out may be null to test for presence only.
    for (const Value &v : values(root, path))
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (out)
                *out = v;
            return true;
        }
    return false;
}

bool RegistryStore::setValue(quint32 root, const QString &path, const Value &value)
{
    auto s = open(root);
    const QString group = resolve(*s, path, true);
    s->beginGroup(group);
    QStringList order = valueOrder(*s);
    // Setting "WIDTH" where "Width" is stored reuses "Width", so one entry holds the value and its
    // name keeps the case it was first given.
    QString storedName = value.name;
    for (const QString &hexName : order) {
        const QString existing = QString::fromUtf8(QByteArray::fromHex(hexName.toLatin1()));
        if (existing.compare(value.name, Qt::CaseInsensitive) == 0) {
            storedName = existing;
            break;
        }
    }
    const QString hex = QString::fromLatin1(storedName.toUtf8().toHex());
    // A new name is appended to "@order"; a name already there keeps its place.
    if (!order.contains(hex)) {
        order << hex;
        s->setValue(OrderEntry, order.join(QLatin1Char('/')));
    }
    s->setValue(entryName(storedName), encode(value));
    s->endGroup();
    s->sync();
    return s->status() == QSettings::NoError;
}

bool RegistryStore::deleteValue(quint32 root, const QString &path, const QString &name)
{
    auto s = open(root);
    const QString group = resolve(*s, path, false);
    if (group.isNull())
        return false;
    s->beginGroup(group);
    QStringList order = valueOrder(*s);
    bool found = false;
    for (int i = 0; i < order.size(); ++i) {
        const QString existing = QString::fromUtf8(QByteArray::fromHex(order[i].toLatin1()));
        if (existing.compare(name, Qt::CaseInsensitive) == 0) {
            // The entry is removed under the stored spelling, since only that spelling gives the
            // hex it is kept under.
            s->remove(entryName(existing));
            order.removeAt(i);
            s->setValue(OrderEntry, order.join(QLatin1Char('/')));
            found = true;
            break;
        }
    }
    s->endGroup();
    s->sync();
    // False both when no value matched and when the write failed.
    return found && s->status() == QSettings::NoError;
}

QStringList RegistryStore::subKeys(quint32 root, const QString &path)
{
    auto s = open(root);
    const QString group = resolve(*s, path, false);
    if (group.isNull())
        return {};
    // The root's subkeys are the file's top-level groups, so no group is begun for it.
    if (!group.isEmpty())
        s->beginGroup(group);
    QStringList keys;
    for (const QString &g : s->childGroups())
        keys << keyName(g);
    if (!group.isEmpty())
        s->endGroup();
    return keys;
}

bool RegistryStore::deleteKey(quint32 root, const QString &path, bool recursive)
{
    // The root itself is never deleted: an empty path, or one of only backslashes, is refused.
    if (components(path).isEmpty())
        return false;
    auto s = open(root);
    const QString group = resolve(*s, path, false);
    if (group.isNull())
        return false;
    s->beginGroup(group);
    // Only subgroups count here: a key that holds values but no subkeys is deleted even without
    // recursive.
    const bool hasChildren = !s->childGroups().isEmpty();
    s->endGroup();
    if (hasChildren && !recursive)
        return false;
    // Removing the group removes its marker, its values and every group below it at once.
    s->remove(group);
    s->sync();
    return s->status() == QSettings::NoError;
}
