#pragma once
#include <ombODBC400/odbcmodules.h>

namespace ombodbc::detail {

// The hourglass pointer for the length of a scope that waits on the driver.
struct Hourglass
{
    Hourglass() { odbcmodules::PushHourglass(); }
    ~Hourglass() { odbcmodules::PopHourglass(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

} // namespace ombodbc::detail
