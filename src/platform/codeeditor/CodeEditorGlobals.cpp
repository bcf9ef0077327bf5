/*
 * Keeps one program-wide table of languages keyed by the case-folded name, shared by every
 * CodeEditorGlobals object. Each object remembers the names it registered, so its destructor and
 * unregisterLanguage remove only the entries it still owns. Registering a name again, from any
 * object, replaces the entry and its owner, so the earlier owner's later removal leaves that entry
 * alone.
 */
#include "CodeEditorGlobals.h"

#include <QHash>

namespace {
struct Entry
{
    const CodeEditorGlobals *owner = nullptr;
    QString name;
    std::shared_ptr<const CodeEditorLanguage> language;
};

QHash<QString, Entry> &registry()
{
    static QHash<QString, Entry> r;
    return r;
}

QString keyOf(const QString &name)
{
    return name.toCaseFolded();
}
} // namespace

CodeEditorGlobals::~CodeEditorGlobals()
{
    auto &r = registry();
    for (const QString &n : std::as_const(m_names)) {
        auto it = r.find(keyOf(n));
        if (it != r.end() && it->owner == this)
            r.erase(it);
    }
}

void CodeEditorGlobals::registerLanguage(const QString &name, const CodeEditorLanguage &language)
{
    // The entry holds its own copy of the language behind a shared pointer. A pointer handed out
    // by findLanguage keeps that copy alive after the entry is removed.
    registry().insert(keyOf(name), Entry { this, name, std::make_shared<const CodeEditorLanguage>(language) });
    if (!m_names.contains(name, Qt::CaseInsensitive))
        m_names.append(name);
}

void CodeEditorGlobals::unregisterLanguage(const QString &name)
{
    auto &r = registry();
    auto it = r.find(keyOf(name));
    if (it != r.end() && it->owner == this)
        r.erase(it);
    m_names.removeIf([&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

std::shared_ptr<const CodeEditorLanguage> CodeEditorGlobals::findLanguage(const QString &name)
{
    const auto &r = registry();
    auto it = r.constFind(keyOf(name));
    return it == r.constEnd() ? nullptr : it->language;
}

QStringList CodeEditorGlobals::registeredNames()
{
    QStringList out;
    for (const Entry &e : registry())
        out.append(e.name);
    // Sorting ignores case; names come out as they were spelled when registered.
    out.sort(Qt::CaseInsensitive);
    return out;
}
