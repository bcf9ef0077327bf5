/*
 * Registers with Windows a factory that makes a new DataWindow for each IDataWindow asked for,
 * under owner.
 */
#include "ResultWindows.h"

#include "DataWindow.h"
#include <ombRuntime/Windows.h>

namespace ResultWindows {

void registerWindows(QObject *owner)
{
    Windows::registerFactory<IDataWindow>([]() -> IDataWindow * { return new DataWindow; }, owner);
}

} // namespace ResultWindows
