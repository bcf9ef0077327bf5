// The bytes are grammar notation for the builder's reader: it must read or refuse
// them with a GrammarError, never crash, hang or leak.
#include "GrammarReader.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        (void)omb::grammar::GrammarReader::read(std::string(reinterpret_cast<const char *>(data), size));
    } catch (const std::exception &) {
    }
    return 0;
}
