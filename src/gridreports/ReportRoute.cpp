/*
 * Keeps the route in a single variable of this file, None until it is set.
 */
#include "ReportRoute.h"

namespace {
qint16 g_route = ReportRoute::None;
}

qint16 ReportRoute::value()
{
    return g_route;
}

void ReportRoute::setValue(qint16 route)
{
    g_route = route;
}
