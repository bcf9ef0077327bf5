// Entry point of one libFuzzer executable; VECBOX_FUZZ_TARGET names the target.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return VECBOX_FUZZ_TARGET(data, size);
}
