/*
 * Exports the version query with default visibility and C linkage, so its name is not mangled.
 */
#pragma once
#define OMB_PARSER_EXPORT __attribute__((visibility("default")))
extern "C" OMB_PARSER_EXPORT const char *ombDB2ParserVersion();
