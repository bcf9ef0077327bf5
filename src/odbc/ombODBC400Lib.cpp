/*
 * Exports a C function that returns the library's version text.
 */
#include "ombODBC400Lib.h"
const char *ombODBC400Version() { return "4.0"; }
