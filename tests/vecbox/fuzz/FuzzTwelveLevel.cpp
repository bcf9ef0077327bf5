/*
 * Fuzzes the twelve-level block decoders and coder, taking the raster shape from the first three
 * bytes and its contents cyclically from the rest. Each pass decodes with 2x2, then 4x4 blocks,
 * checking codes stay below 12 when every input byte was a code; even-sized samples are then coded
 * with an input-derived map and decoded back to the mapped codes.
 */
#include "FuzzTargets.h"
#include "vecbox.h"

#include <array>
#include <vector>

int vecboxFuzzTwelveLevel(const uint8_t *data, size_t size)
{
    if (size < 3 || size > (1u << 16))
        return 0;
    const int32_t rows = data[0] % 40, cols = data[1] % 40, pad = data[2] % 5;
    const int32_t stride = cols + pad;
    const uint8_t *body = data + 3;
    const size_t bodySize = size - 3;
    // Reads the body cyclically; an empty body gives zeros.
    auto at = [&](size_t i) { return bodySize ? body[i % bodySize] : uint8_t(0); };

    for (int cell = 1; cell <= 2; ++cell) {
        const int32_t blocks = (rows / (2 * cell)) * (cols / (2 * cell));
        std::vector<uint8_t> residuals(static_cast<size_t>(blocks) * 4);
        for (size_t i = 0; i < residuals.size(); ++i)
            residuals[i] = at(i);
        // The last row needs only cols bytes: rows 3, cols 5, pad 1 gives 2·6 + 5 = 17; zero rows
        // give an empty raster.
        const size_t rasterSize = rows > 0 ? static_cast<size_t>(rows - 1) * stride + cols : 0;
        std::vector<uint8_t> dst(rasterSize);
        for (size_t i = 0; i < dst.size(); ++i)
            dst[i] = at(i + 7);
        // Only when every byte is a code is the output's range checked.
        bool valid = true;
        for (uint8_t b : residuals)
            valid = valid && b < 12;
        for (uint8_t b : dst)
            valid = valid && b < 12;
        if (cell == 1)
            ic12dsq22(residuals.data(), dst.data(), rows, cols, stride);
        else
            ic12dsq44(residuals.data(), dst.data(), rows, cols, stride);
        if (valid)
            for (uint8_t b : dst)
                VECBOX_FUZZ_CHECK(b < 12);
    }

    // Coding arbitrary samples with an arbitrary map into twelve levels, then
    // decoding, gives back the mapped codes.
    std::array<uint8_t, 256> map;
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(at(static_cast<size_t>(i) * 3) % 12);
    // Coding needs whole 2x2 blocks, so odd sizes lose their last row or column.
    const int32_t w = cols & ~1, h = rows & ~1;
    if (w < 2 || h < 2)
        return 0;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h), means(static_cast<size_t>(w / 2) * (h / 2));
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = at(i + 1);
    std::vector<uint8_t> coded = raw;
    // Stride w keeps the coded raster contiguous, so it serves as the residual stream.
    ic12csq22(coded.data(), h, w, w, means.data(), map.data());
    std::vector<uint8_t> out(raw.size());
    for (int32_t br = 0; br < h / 2; ++br)
        for (int32_t bc = 0; bc < w / 2; ++bc)
            out[static_cast<size_t>(2 * br) * w + 2 * bc] = map[means[static_cast<size_t>(br) * (w / 2) + bc]];
    ic12dsq22(coded.data(), out.data(), h, w, w);
    for (size_t i = 0; i < raw.size(); ++i)
        VECBOX_FUZZ_CHECK(out[i] == map[raw[i]]);
    return 0;
}
