/*
 * Declares the exported C version function with default symbol visibility.
 */
#pragma once
#define OMB_ODBC_EXPORT __attribute__((visibility("default")))
extern "C" OMB_ODBC_EXPORT const char *ombODBC400Version();
