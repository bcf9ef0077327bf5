// The bytes are a grid report's XML: the report either loads it or refuses it with
// an OmbError and stays as it was; what loads writes back out and loads again.
#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/OmbError.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ombGridReport report;
    try {
        if (!report.setXML(text))
            return 0;
    } catch (const OmbError &) {
        return 0;
    }
    const QString written = report.XML();
    ombGridReport again;
    // What the report wrote itself must load without complaint.
    try {
        if (!again.setXML(written))
            abort();
    } catch (const OmbError &) {
        abort();
    }
    return 0;
}
