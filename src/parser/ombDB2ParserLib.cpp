/*
 * Returns a string literal that lives as long as the program; callers must not free it.
 */
#include "ombDB2ParserLib.h"
const char *ombDB2ParserVersion() { return "4.0"; }
