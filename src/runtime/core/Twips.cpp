/*
 * Converts between twips, points and pixels. Points are twips divided by 20, and pixels scale
 * twips by dpi over TwipsPerInch, rounded to the nearest whole pixel.
 */
#include <cmath>
#include <ombRuntime/Twips.h>

namespace omb {

int twipsToPixels(double twips, double dpi)
{
    return int(std::lround(twips * dpi / TwipsPerInch));
}

double pixelsToTwips(int pixels, double dpi)
{
    return pixels * TwipsPerInch / dpi;
}

double twipsToPoints(double twips)
{
    return twips / 20.0;
}

double pointsToTwips(double points)
{
    return points * 20.0;
}

} // namespace omb
