#pragma once

// The library is built with hidden visibility; only what carries this mark is
// reachable from the program and the tests.
#define OMB_PARSER_EXPORT __attribute__((visibility("default")))
