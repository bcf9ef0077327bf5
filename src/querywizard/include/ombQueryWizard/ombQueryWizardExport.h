#pragma once

// The library is built with hidden visibility; only what carries this mark is
// part of libombQueryWizard.so's interface.
#define OMB_QUERYWIZARD_EXPORT __attribute__((visibility("default")))
