#pragma once
#include <ombRuntime/RuntimeExport.h>

// Window sizes and print geometry are kept in twips (1440 to the inch) and
// converted at the widget with the device's resolution.
namespace omb {

constexpr int TwipsPerInch = 1440;

OMB_RUNTIME_EXPORT int twipsToPixels(double twips, double dpi = 96.0);
OMB_RUNTIME_EXPORT double pixelsToTwips(int pixels, double dpi = 96.0);
OMB_RUNTIME_EXPORT double twipsToPoints(double twips);
OMB_RUNTIME_EXPORT double pointsToTwips(double points);

} // namespace omb
