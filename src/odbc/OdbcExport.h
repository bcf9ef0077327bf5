#pragma once

// The classes of libombODBC400 are visible to the program and to the other
// libraries; everything else in the library stays hidden.
#define OMB_ODBC_EXPORT __attribute__((visibility("default")))
