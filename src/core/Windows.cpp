/*
 * Keeps one factory per interface type name. Each registration gets a new generation number, so an
 * owner's destroyed handler clears the factory only when no later registration has replaced it.
 * make and has treat a cleared factory as no registration.
 */
#include "Windows.h"

#include <QHash>
#include <QObject>


namespace {

struct Registration
{
    std::function<void *()> factory;
    quint64 generation = 0;
};

// Keyed by the interface's type name: a type_info object may differ between
// the libraries that name the same interface, its name does not.
QHash<QByteArray, Registration> &registry()
{
    static QHash<QByteArray, Registration> r;
    return r;
}
quint64 g_generation = 0;

} // namespace

void Windows::put(const std::type_info &type, std::function<void *()> factory, QObject *owner)
{
    const QByteArray key(type.name());
    Registration &r = registry()[key];
    r.factory = std::move(factory);
    const quint64 generation = ++g_generation;
    r.generation = generation;
    if (owner && r.factory) {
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
    // The factory is copied before it runs, so one that registers or unregisters the interface
    // while running is not destroyed mid-call.
    const std::function<void *()> factory = it->factory;
    return factory();
}

bool Windows::has(const std::type_info &type)
{
    const auto it = registry().constFind(QByteArray(type.name()));
    return it != registry().constEnd() && bool(it->factory);
}
