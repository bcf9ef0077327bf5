#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry points, shared by the libFuzzer programs and the always-run smoke test.
// Each must return without crashing, hanging or leaking for any input.

// The bytes are a grammar table file; whatever loads is then used for a parse.
int fuzzTableBytes(const uint8_t *data, size_t size);

// The bytes are UTF-8 text parsed with the fixed arithmetic grammar; errors are
// stepped over by dropping the offending token, so the whole text gets exercised.
int fuzzText(const uint8_t *data, size_t size);

// The bytes are UTF-8 text parsed with the SQL grammar table at tablePath (the one
// the build compiles), stepping over errors as fuzzText does.
int fuzzSqlText(const char *tablePath, const uint8_t *data, size_t size);
