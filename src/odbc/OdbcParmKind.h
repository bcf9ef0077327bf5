#pragma once

namespace ombodbc::detail {

// Value kinds of a parameter block.
enum OdbcParmKind {
    pkNone = 0,
    pkLong = 1,
    pkDouble = 2,
    pkChar = 3,
    pkDate = 4,
    pkTime = 5,
    pkTimestamp = 6,
    pkBigInt = 7, // 64-bit integers, so that BIGINT values are not cut to 32 bits
};

} // namespace ombodbc::detail
