#pragma once
// Every access to the raw column, parameter and diagnostic buffers goes
// through the memory exports of vecbox; these inline shims only adapt the
// C++ types at the call sites. The library is bound by name at the first call.
#include "VecboxBinding.h"

#include <QtGlobal>
#include <cstdint>

namespace ombodbc::detail::odbcmem {

namespace vb {
VECBOX_BIND(std::int32_t, cfmove, (const void *src, void *dst, std::int32_t count), (src, dst, count))
VECBOX_BIND(std::int32_t, cfputw, (void *addr, std::int32_t value), (addr, value))
VECBOX_BIND(std::int32_t, cfputd, (void *addr, std::int32_t value), (addr, value))
VECBOX_BIND(double, cfputf, (void *addr, double value), (addr, value))
VECBOX_BIND(std::int32_t, cfgetw, (const void *addr), (addr))
VECBOX_BIND(std::int32_t, cfgetd, (const void *addr), (addr))
VECBOX_BIND(double, cfgetf, (const void *addr), (addr))
VECBOX_BIND(std::int32_t, cfmsetb, (void *addr, std::int32_t value, std::int32_t count), (addr, value, count))
VECBOX_BIND(std::int32_t, cflocc, (std::int32_t value, const void *addr, std::int32_t count), (value, addr, count))
} // namespace vb
using vb::cfgetd;
using vb::cfgetf;
using vb::cfgetw;
using vb::cflocc;
using vb::cfmove;
using vb::cfmsetb;
using vb::cfputd;
using vb::cfputf;
using vb::cfputw;

inline void move(const void *source, void *destination, qsizetype count)
{
    cfmove(source, destination, std::int32_t(count));
}
inline void putW(void *address, int value)
{
    cfputw(address, value);
}
inline void putD(void *address, std::int32_t value)
{
    cfputd(address, value);
}
inline void putF(void *address, double value)
{
    cfputf(address, value);
}
inline int getW(const void *address)
{
    return int(cfgetw(address));
}
inline std::int16_t getSW(const void *address)
{
    return std::int16_t(cfgetw(address));
}
inline std::int32_t getD(const void *address)
{
    return std::int32_t(cfgetd(address));
}
inline double getF(const void *address)
{
    return cfgetf(address);
}
inline void fill(void *address, int byteValue, qsizetype count)
{
    cfmsetb(address, byteValue, std::int32_t(count));
}
// Offset of the first byte equal to byteValue within count bytes; count when none.
inline qsizetype locate(int byteValue, const void *address, qsizetype count)
{
    return qsizetype(cflocc(byteValue, address, std::int32_t(count)));
}
// 64-bit values (BIGINT) move as two 32-bit halves.
inline void putQ(void *address, qint64 value)
{
    const quint64 u = quint64(value);
    cfputd(address, std::int32_t(std::uint32_t(u & 0xffffffffu)));
    cfputd(static_cast<unsigned char *>(address) + 4, std::int32_t(std::uint32_t(u >> 32)));
}
inline qint64 getQ(const void *address)
{
    const quint64 lo = std::uint32_t(cfgetd(address));
    const quint64 hi = std::uint32_t(cfgetd(static_cast<const unsigned char *>(address) + 4));
    return qint64(lo | (hi << 32));
}

} // namespace ombodbc::detail::odbcmem
