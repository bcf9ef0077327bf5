/*
 * One instance per program run, created on the first call.
 */
#include "ExportLastInputs.h"

ExportLastInputs &ExportLastInputs::instance()
{
    static ExportLastInputs inputs;
    return inputs;
}
