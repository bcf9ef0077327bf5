#pragma once
// Decoder fuzz targets: arbitrary bytes in, no crash, no read or write outside
// the buffers the documented sizes give. Each aborts when an invariant fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#define VECBOX_FUZZ_CHECK(cond)                                                                                        \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            std::abort();                                                                                              \
    } while (0)

int vecboxFuzzZeroRun(const uint8_t *data, size_t size);
int vecboxFuzzHuffman(const uint8_t *data, size_t size);
int vecboxFuzzTwelveLevel(const uint8_t *data, size_t size);
