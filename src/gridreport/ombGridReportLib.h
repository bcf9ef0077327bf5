#pragma once

#define OMB_GRIDREPORT_EXPORT __attribute__((visibility("default")))

// Library identity, so that callers can check which build they loaded.
extern "C" OMB_GRIDREPORT_EXPORT const char *ombGridReportVersion();
