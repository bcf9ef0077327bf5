#include "VecboxBinding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace vecbox_binding {

namespace {

std::string g_loadedFrom;
// Why the library could not be loaded, kept from the attempt itself: dlerror()
// reports a failure once and then returns NULL.
std::string g_loadError;

// The folder of the module this code is linked into: the library sits beside it.
std::string ownFolder()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash);
    }
    return std::string();
}

void *library()
{
    static void *handle = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string folder = ownFolder();
        // A library that is beside the program but cannot be loaded (damaged, the
        // wrong machine, a missing dependency) is the reason to give: the search
        // path's attempt after it would only say that no other copy exists.
        std::string besideError;
        if (!folder.empty()) {
            const std::string beside = folder + "/libvecbox.so";
            handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) {
                g_loadedFrom = beside;
            } else if (access(beside.c_str(), F_OK) == 0) {
                const char *reason = dlerror();
                besideError = reason ? reason : beside + ": cannot be loaded";
            }
        }
        if (!handle) {
            handle = dlopen("libvecbox.so", RTLD_NOW | RTLD_LOCAL);
            if (handle) {
                g_loadedFrom = "libvecbox.so";
            } else {
                const char *reason = dlerror();
                g_loadError = !besideError.empty() ? besideError : reason ? reason : "not found";
            }
        }
    });
    if (!handle)
        throw std::runtime_error("cannot load libvecbox.so: " + g_loadError);
    return handle;
}

} // namespace

void *symbol(const char *name)
{
    void *lib = library();
    dlerror();
    void *address = dlsym(lib, name);
    if (!address)
        throw std::runtime_error(std::string("libvecbox.so has no export ") + name);
    return address;
}

const char *loadedFrom()
{
    return g_loadedFrom.c_str();
}

} // namespace vecbox_binding
