/*
 * Registers the chart windows with the runtime: each factory create makes a new F3, and the
 * service is one SharedChartWindow.
 */
#include "CrossTabWindows.h"

#include "F3.h"
#include "SharedChartWindow.h"
#include <ombRuntime/Windows.h>

namespace CrossTabWindows {

void registerWindows(QObject *owner)
{
    Windows::registerFactory<IChartWindow>([]() -> IChartWindow * { return new F3; }, owner);
    Windows::registerService<IChartWindow>([] { return std::make_unique<SharedChartWindow>(); }, owner);
}

} // namespace CrossTabWindows
