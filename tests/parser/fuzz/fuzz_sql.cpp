/*
 * Passes each libFuzzer input to fuzzSqlText with the table path named by OMB_SQL_GRAMMAR_TABLE.
 */
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzSqlText(OMB_SQL_GRAMMAR_TABLE, data, size);
}
