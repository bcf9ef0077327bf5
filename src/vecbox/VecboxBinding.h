#pragma once
// Binds the primitive library by file name at the first call, as its callers
// always have. Loading it privately (RTLD_LOCAL) matters here: it exports
// short C names such as crc32 that would otherwise take the place of other
// libraries' functions of the same name (zlib's, used by every PNG read).
#include <cstdint>

namespace vecbox_binding {

// The address of an export by name; throws std::runtime_error when the library
// or the name cannot be found.
void *symbol(const char *name);
// The path the library was loaded from ("" until the first call).
const char *loadedFrom();

// Typed access to one export: vecbox_binding::call<decltype(&cfmove)>("cfmove", ...).
template <typename F> F function(const char *name)
{
    return reinterpret_cast<F>(symbol(name));
}

} // namespace vecbox_binding

// Declares a caller-side function that forwards to the export of the same name,
// resolved once.
#define VECBOX_BIND(ret, name, params, args)                                                                           \
    inline ret name params                                                                                             \
    {                                                                                                                  \
        using Fn = ret(*) params;                                                                                      \
        static const Fn fn = vecbox_binding::function<Fn>(#name);                                                      \
        return fn args;                                                                                                \
    }
