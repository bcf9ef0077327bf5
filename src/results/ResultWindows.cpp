#include "ResultWindows.h"

#include "DataWindow.h"
#include "RunnerHooks.h"

namespace ResultWindows {

void registerWithRunner()
{
    RunnerHooks::dataWindowFactory = []() -> IDataWindow * { return new DataWindow; };
}

} // namespace ResultWindows
