#pragma once
#include "RuntimeExport.h"

#include <functional>
#include <typeinfo>

class QObject;

// The window registry: model code and windows that open a window of another
// module ask for it by its interface, and the module that builds it registers
// a factory at start-up. A factory registered with an owner goes when the
// owner is destroyed; registering again replaces the earlier factory.
//
//     Windows::registerFactory<IDataWindow>([] { return new DataWindow; });
//     if (IDataWindow *w = Windows::create<IDataWindow>()) ...
class OMB_RUNTIME_EXPORT Windows
{
public:
    template <class Interface>
    static void registerFactory(std::function<Interface *()> factory, QObject *owner = nullptr)
    {
        put(typeid(Interface), factory ? std::function<void *()>([f = std::move(factory)] {
            return static_cast<void *>(f());
        })
                                       : std::function<void *()>(),
            owner);
    }
    template <class Interface> static void unregisterFactory() { put(typeid(Interface), {}, nullptr); }
    // A new window, or null when no module registered one.
    template <class Interface> static Interface *create() { return static_cast<Interface *>(make(typeid(Interface))); }
    template <class Interface> static bool available() { return has(typeid(Interface)); }

private:
    static void put(const std::type_info &type, std::function<void *()> factory, QObject *owner);
    static void *make(const std::type_info &type);
    static bool has(const std::type_info &type);
};
