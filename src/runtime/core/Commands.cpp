#include <ombRuntime/Commands.h>

#include <QAction>
#include <QHash>
#include <QPointer>

struct Commands::Entry
{
    std::function<void()> handler;
    std::function<bool()> condition;
    // Which registration an owner's destruction may remove: a later one stays.
    quint64 generation = 0;
    bool lastAvailable = false;
    QPointer<QAction> action;
};

struct Commands::Private
{
    QHash<int, Entry> entries;
    quint64 generation = 0;
};

Commands::Commands()
    : d(new Private)
{
}

Commands::~Commands()
{
    delete d;
}

Commands &Commands::instance()
{
    static Commands commands;
    return commands;
}

Commands::Entry &Commands::entry(CommandId id)
{
    return d->entries[int(id)];
}

void Commands::registerHandler(
    CommandId id, std::function<void()> handler, QObject *owner, std::function<bool()> condition)
{
    Commands &self = instance();
    Entry &e = self.entry(id);
    e.handler = std::move(handler);
    e.condition = e.handler ? std::move(condition) : std::function<bool()>();
    const quint64 generation = ++self.d->generation;
    e.generation = generation;
    if (owner && e.handler) {
        QObject::connect(owner, &QObject::destroyed, &self, [id, generation] {
            Commands &c = instance();
            if (c.entry(id).generation == generation)
                unregisterHandler(id);
        });
    }
    self.changed(id);
}

void Commands::unregisterHandler(CommandId id)
{
    Commands &self = instance();
    Entry &e = self.entry(id);
    e.handler = {};
    e.condition = {};
    e.generation = ++self.d->generation;
    self.changed(id);
}

bool Commands::available(CommandId id)
{
    const auto it = instance().d->entries.constFind(int(id));
    if (it == instance().d->entries.constEnd() || !it->handler)
        return false;
    return !it->condition || it->condition();
}

void Commands::run(CommandId id)
{
    if (!available(id))
        return;
    // A copy: the handler may register another one (or none) while it runs.
    const std::function<void()> handler = instance().entry(id).handler;
    handler();
}

QAction *Commands::action(CommandId id)
{
    Commands &self = instance();
    Entry &e = self.entry(id);
    if (!e.action) {
        e.action = new QAction(&self);
        QObject::connect(e.action, &QAction::triggered, &self, [id] { run(id); });
    }
    e.action->setEnabled(available(id));
    return e.action;
}

void Commands::refresh()
{
    Commands &self = instance();
    const QList<int> ids = self.d->entries.keys();
    for (int id : ids)
        self.changed(CommandId(id));
}

void Commands::changed(CommandId id)
{
    const bool now = available(id);
    Entry &e = entry(id);
    if (e.action)
        e.action->setEnabled(now);
    if (now != e.lastAvailable) {
        e.lastAvailable = now;
        emit availabilityChanged(id, now);
    }
}
