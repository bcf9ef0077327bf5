#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QString>
#include <QVariant>

// Fixed-width text for host parameters and record fields.

// Fills the trimmed text on the left with the first character of fill up to width;
// a text already that wide comes back unchanged.
OMB_RUNTIME_EXPORT QString PadLeft(const QString &text, int width, const QString &fill);
// The value's text followed by blanks up to width characters (code points); a
// longer value comes back unchanged.
OMB_RUNTIME_EXPORT QVariant PadRight(const QVariant &value, double width);
