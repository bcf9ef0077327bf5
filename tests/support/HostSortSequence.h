#pragma once
// The host's order of strings for tests that check a list comes sorted as the
// host sorts it: the job's sort sequence, *HEX over CCSID 37 (IBM's Db2 for i
// SQL reference, "String comparisons"), each character by its byte in CCSID 37,
// the shorter string padded with blanks. Covers the printable ASCII characters,
// which is what catalog names hold.
#include <QString>

#include <algorithm>

namespace hostsort {

// The printable ASCII characters in the order of their CCSID 37 bytes
// (sorted(chars, key=lambda c: c.encode('cp037')) over U+0020 to U+007E).
inline const QString &ccsid37Order()
{
    static const QString order = QStringLiteral(" .<(+|&!$*);-/,%_>?`:#@'=\"abcdefghijklmnopqr~stuvwxyz^[]{ABCDEFGHI}"
                                                "JKLMNOPQR\\STUVWXYZ0123456789");
    return order;
}

// Whether a sorts before b in the host's order.
inline bool less(const QString &a, const QString &b)
{
    const int n = static_cast<int>(std::max(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        const QChar ca = i < a.size() ? a[i] : QLatin1Char(' ');
        const QChar cb = i < b.size() ? b[i] : QLatin1Char(' ');
        if (ca != cb)
            return ccsid37Order().indexOf(ca) < ccsid37Order().indexOf(cb);
    }
    return false;
}

} // namespace hostsort
