#pragma once

// The library is built with hidden visibility; only what carries this mark is
// part of libombGridReport.so's interface.
#define OMB_GRIDREPORT_EXPORT __attribute__((visibility("default")))
