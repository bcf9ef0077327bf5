#include "FuzzTargets.h"
#include "vecbox.h"

#include <cstring>
#include <vector>

int vecboxFuzzZeroRun(const uint8_t *data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int32_t n = static_cast<int32_t>(size);
    // The input as code: decode into exactly the size the sizing pass reports.
    const int32_t produced = bvrleffdeclen(data, n);
    VECBOX_FUZZ_CHECK(produced >= 0);
    std::vector<uint8_t> code(data, data + size); // heap copy: reads past the code are caught
    std::vector<uint8_t> out(static_cast<size_t>(produced));
    VECBOX_FUZZ_CHECK(bvdecrleff(code.data(), out.data(), n) == produced);

    // The input as data: encode within the bound, then decode it back.
    const size_t bound = size + (size + 7) / 8;
    std::vector<uint8_t> enc(bound);
    const int32_t len = bvencrleff(code.data(), enc.data(), n);
    VECBOX_FUZZ_CHECK(len >= 0 && static_cast<size_t>(len) <= bound);
    VECBOX_FUZZ_CHECK(bvrleffenclen(code.data(), n) == len);
    std::vector<uint8_t> exact(enc.begin(), enc.begin() + len);
    VECBOX_FUZZ_CHECK(bvrleffdeclen(exact.data(), len) == n);
    std::vector<uint8_t> back(size);
    VECBOX_FUZZ_CHECK(bvdecrleff(exact.data(), back.data(), len) == n);
    VECBOX_FUZZ_CHECK(size == 0 || std::memcmp(back.data(), data, size) == 0);
    return 0;
}
