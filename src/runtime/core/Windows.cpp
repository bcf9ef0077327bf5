/*
 * Keeps two process-wide registries keyed by an interface's type name: plain factories, whose
 * make() builds a new object on each call, and services, whose factory runs on first request and
 * whose object is then kept. Each registration takes a fresh number from one counter, and an
 * owner's destruction clears only a registration still carrying its number.
 */
#include <ombRuntime/Windows.h>

#include <QHash>
#include <QObject>

namespace {

struct Registration
{
    std::function<void *()> factory;
    quint64 generation = 0;
};

struct ServiceRegistration
{
    std::function<std::shared_ptr<void>()> factory;
    std::shared_ptr<void> object;
    quint64 generation = 0;
};

// Keyed by the interface's type name: a type_info object may differ between
// the libraries that name the same interface, its name does not.
QHash<QByteArray, Registration> &registry()
{
    static QHash<QByteArray, Registration> r;
    return r;
}
QHash<QByteArray, ServiceRegistration> &services()
{
    static QHash<QByteArray, ServiceRegistration> s;
    return s;
}
// Shared by both registries, so a number never repeats across them.
quint64 g_generation = 0;

// The object goes after the registry no longer holds it: its destructor may
// ask the registry for something.
void replaceService(ServiceRegistration &r, std::function<std::shared_ptr<void>()> factory, quint64 generation)
{
    std::shared_ptr<void> old = std::move(r.object);
    r.object.reset();
    r.factory = std::move(factory);
    r.generation = generation;
    old.reset();
}

} // namespace

void Windows::put(const std::type_info &type, std::function<void *()> factory, QObject *owner)
{
    const QByteArray key(type.name());
    Registration &r = registry()[key];
    r.factory = std::move(factory);
    const quint64 generation = ++g_generation;
    r.generation = generation;
    if (owner && r.factory) {
        // Captures the key and number, not the entry: after a later put() with the same key, the
        // old owner's death leaves the newer factory alone.
        QObject::connect(owner, &QObject::destroyed, [key, generation] {
            auto it = registry().find(key);
            if (it != registry().end() && it->generation == generation)
                it->factory = {};
        });
    }
}

void *Windows::make(const std::type_info &type)
{
    const auto it = registry().constFind(QByteArray(type.name()));
    if (it == registry().constEnd() || !it->factory)
        return nullptr;
    // Copied first: the factory may register this type again and replace the stored function while
    // it runs.
    const std::function<void *()> factory = it->factory;
    return factory();
}

bool Windows::has(const std::type_info &type)
{
    const auto it = registry().constFind(QByteArray(type.name()));
    return it != registry().constEnd() && bool(it->factory);
}

void Windows::putService(const std::type_info &type, std::function<std::shared_ptr<void>()> factory, QObject *owner)
{
    const QByteArray key(type.name());
    const quint64 generation = ++g_generation;
    // Read before the move empties factory; an empty factory only clears the service and gets no
    // owner hook.
    const bool registered = bool(factory);
    replaceService(services()[key], std::move(factory), generation);
    if (owner && registered) {
        QObject::connect(owner, &QObject::destroyed, [key, generation] {
            auto it = services().find(key);
            if (it != services().end() && it->generation == generation)
                replaceService(*it, {}, ++g_generation);
        });
    }
}

void *Windows::serviceObject(const std::type_info &type, bool makeIfMissing)
{
    const QByteArray key(type.name());
    auto it = services().find(key);
    if (it == services().end())
        return nullptr;
    // With no object, a null pointer is returned unless makeIfMissing is set and a factory exists.
    if (it->object || !makeIfMissing || !it->factory)
        return it->object.get();
    const quint64 generation = it->generation;
    const std::function<std::shared_ptr<void>()> factory = it->factory;
    std::shared_ptr<void> made = factory();
    // The factory may have replaced the registration while it ran; the hash may have grown.
    it = services().find(key);
    if (it == services().end() || it->generation != generation)
        return nullptr;
    // An object stored while the factory ran is kept; made is released on return.
    if (!it->object)
        it->object = std::move(made);
    return it->object.get();
}
