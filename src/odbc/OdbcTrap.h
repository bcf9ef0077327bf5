#pragma once
#include <ombRuntime/OmbError.h>

#include <cstdint>
#include <memory>
#include <new>

namespace ombodbc::detail {

// The public wrapper of an operation: runs its private part and turns a raised
// error into False with the error number kept in VBerr.
template <class F> bool odbcTrapped(std::int32_t &vberr, F &&body)
{
    try {
        body();
        return true;
    } catch (const OmbError &e) {
        vberr = std::int32_t(e.number());
    } catch (const std::bad_alloc &) {
        vberr = 7; // out of memory
    } catch (const std::bad_weak_ptr &) {
        vberr = 91; // the object was not created through std::make_shared
    }
    return false;
}

// The same without keeping the number.
template <class F> bool odbcSilent(F &&body)
{
    std::int32_t ignored = 0;
    return odbcTrapped(ignored, std::forward<F>(body));
}

} // namespace ombodbc::detail
