#include "ombQueryWizardLib.h"

const char *ombQueryWizardVersion()
{
    return "4.0";
}
