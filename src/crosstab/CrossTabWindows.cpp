#include "CrossTabWindows.h"

#include "Browse3dSetup.h"
#include "F3.h"
#include "SharedChartWindow.h"
#include "f3dBrowse.h"
#include <ombRuntime/Windows.h>

namespace CrossTabWindows {

void registerWindows(QObject *owner)
{
    Windows::registerFactory<IChartWindow>([]() -> IChartWindow * { return new F3; }, owner);
    Windows::registerService<IChartWindow>([] { return std::make_unique<SharedChartWindow>(); }, owner);
    Windows::registerFactory<IBrowse3dSetup>([]() -> IBrowse3dSetup * { return new Browse3dSetup; }, owner);
    Windows::registerFactory<ICrossTabWindow>([]() -> ICrossTabWindow * { return new f3dBrowse; }, owner);
}

} // namespace CrossTabWindows
