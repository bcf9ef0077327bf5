#pragma once
#include <ombODBC400/OdbcExport.h>

#include <QMetaType>
#include <QVariant>

// A VB error value (a Variant of the error kind): what the readers and the
// catalog functions hand back instead of raising. Distinct from Null and Empty.
struct OMB_ODBC_EXPORT VbErrorValue
{
    int code = 0;

    static QVariant make(int code) { return QVariant::fromValue(VbErrorValue { code }); }
    static bool is(const QVariant &v) { return v.metaType() == QMetaType::fromType<VbErrorValue>(); }
    // The code of an error value; 0 for anything else.
    static int codeOf(const QVariant &v) { return is(v) ? v.value<VbErrorValue>().code : 0; }

    bool operator==(const VbErrorValue &o) const { return code == o.code; }
};
