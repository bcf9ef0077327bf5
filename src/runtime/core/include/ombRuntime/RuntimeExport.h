#pragma once

// libombRuntime.so is built with hidden visibility; only what carries this mark
// is part of its interface, and every other library and the program link that
// one copy.
#define OMB_RUNTIME_EXPORT __attribute__((visibility("default")))
