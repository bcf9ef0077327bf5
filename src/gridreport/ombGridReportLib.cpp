#include "ombGridReportLib.h"

const char *ombGridReportVersion()
{
    return "4.0";
}
