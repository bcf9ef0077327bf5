#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <functional>
#include <memory>
#include <typeinfo>

class QObject;

// The window registry: model code and windows that open a window of another
// module, or use an object another module makes, ask for it by its interface;
// the module that builds it registers at start-up (or when its window opens).
//
// Every such link is one of two kinds, both keyed by the interface:
//
// - A window: registerFactory<I>. Each create<I>() makes a new one, or gives
//   null when no module registered one (the caller then does what it did
//   without that window). The caller sets the window up and shows it through
//   I; from then on the window owns itself (it goes when it is closed or
//   unloaded) and the caller never deletes it. Opening an SQL editor, on a file
//   or with a text, is a window of this kind (ISqlEditor).
// - A service: registerService<I>. One object behind the interface, made by
//   its factory at the first service<I>() and kept by the registry until the
//   registration goes, which destroys it. The host job log is a service
//   (IHostJobLog).
//
// A registration with an owner goes when the owner is destroyed; registering
// again replaces the earlier one (and an earlier owner's destruction no longer
// removes it). Tests register with an owner of their own, so that nothing they
// register outlives them.
//
//     Windows::registerFactory<IDataWindow>([] { return new DataWindow; });
//     if (IDataWindow *w = Windows::create<IDataWindow>()) ...
//     Windows::registerService<IHostJobLog>([] { return std::make_unique<WYKJobLog>(); });
//     if (IHostJobLog *log = Windows::service<IHostJobLog>()) ...
class OMB_RUNTIME_EXPORT Windows
{
public:
    template <class Interface>
    static void registerFactory(std::function<Interface *()> factory, QObject *owner = nullptr)
    {
        std::function<void *()> erased;
        if (factory)
            erased = [f = std::move(factory)] { return static_cast<void *>(f()); };
        put(typeid(Interface), std::move(erased), owner);
    }
    template <class Interface> static void unregisterFactory() { put(typeid(Interface), {}, nullptr); }
    // A new window, or null when no module registered one.
    template <class Interface> static Interface *create() { return static_cast<Interface *>(make(typeid(Interface))); }
    template <class Interface> static bool available() { return has(typeid(Interface)); }

    template <class Interface>
    static void registerService(std::function<std::unique_ptr<Interface>()> factory, QObject *owner = nullptr)
    {
        std::function<std::shared_ptr<void>()> erased;
        if (factory)
            erased = [f = std::move(factory)]() -> std::shared_ptr<void> { return std::shared_ptr<Interface>(f()); };
        putService(typeid(Interface), std::move(erased), owner);
    }
    template <class Interface> static void unregisterService() { putService(typeid(Interface), {}, nullptr); }
    // The service, made now when it is not made yet; null when no module
    // registered one. A factory's exception reaches the caller and leaves
    // nothing made, so the next call tries again.
    template <class Interface> static Interface *service()
    {
        return static_cast<Interface *>(serviceObject(typeid(Interface), true));
    }
    // The service if it has been made; never makes it.
    template <class Interface> static Interface *madeService()
    {
        return static_cast<Interface *>(serviceObject(typeid(Interface), false));
    }

private:
    static void put(const std::type_info &type, std::function<void *()> factory, QObject *owner);
    static void *make(const std::type_info &type);
    static bool has(const std::type_info &type);
    static void putService(const std::type_info &type, std::function<std::shared_ptr<void>()> factory, QObject *owner);
    static void *serviceObject(const std::type_info &type, bool makeIfMissing);
};
