/*
 * Returns the library's version number, fixed at 1.
 */
#include "vecbox.h"
/* No state is read; every call gives the same value. */
int vecboxVersion(void) { return 1; }
