#pragma once

// Window sizes and print geometry are kept in twips (1440 to the inch) and
// converted at the widget with the device's resolution.
namespace omb {

constexpr int TwipsPerInch = 1440;

int twipsToPixels(double twips, double dpi = 96.0);
double pixelsToTwips(int pixels, double dpi = 96.0);
double twipsToPoints(double twips);
double pointsToTwips(double points);

} // namespace omb
