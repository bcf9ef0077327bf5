#pragma once
#include <QString>
#include <ombRuntime/RuntimeExport.h>

// Everything the program says about one ADO type code, in one row: its names,
// the column types it becomes in generated DDL, the desktop export and the
// DB2 for i catalog, the ODBC types it comes from and goes to, and its kind.
// The ODBC classes, the statement runner and the export structure all read it,
// so that a type is named and mapped in exactly one place.

// How a type text takes the column's sizes.
enum class AdoTypeShape : unsigned char {
    Plain, // the text as it is
    Size, // "Name(size)"
    PrecisionScale, // "Name(precision,scale)"
};

struct AdoTypeInfo
{
    enum Flag : unsigned {
        Numeric = 0x1,
        Temporal = 0x2,
        Fixed = 0x4, // ADO's adFldFixed
        Long = 0x8,
        Character = 0x10,
    };

    int code; // -1 in the row of codes ADO does not define
    const char *constant; // ADO's constant name: "adInteger"
    const char *description; // for the user: "Small Integer"
    const char *catalogText; // the ODBC classes' type text: "SMALLINT"
    const char *sqlType; // a column type in generated DDL, sized per sqlShape
    AdoTypeShape sqlShape;
    const char *exportType; // a desktop database column type, sized per exportShape
    const char *exportLongType; // with exportShape Size: the type of a column too long for exportType
    AdoTypeShape exportShape;
    const char *syscolsType; // the DB2 for i catalog type (QSYS2.SYSCOLUMNS) written for this code
    const char *syscolsReads; // the catalog types read as this code, blank-separated
    int describedFrom[2]; // the SQL types the ODBC classes describe as this code (0: none)
    int odbcType; // the SQL type that carries the code to a driver
    long fixedSize; // ADO's defined size of a fixed type in bytes, 0 otherwise
    unsigned flags;

    bool is(Flag f) const { return (flags & f) != 0; }
    // The texts above as QString; a missing text is a null QString.
    static QString text(const char *s) { return s ? QString::fromLatin1(s) : QString(); }
};

namespace AdoTypes {

// The row of an ADO type code; codes ADO does not define share one row (code -1).
OMB_RUNTIME_EXPORT const AdoTypeInfo &info(int adoType);

// The ADO code the ODBC classes give a column described with sqlType, 0 for none.
OMB_RUNTIME_EXPORT int describedAs(int sqlType);

// The ADO code of a DB2 for i catalog type name ("TIMESTMP"), 0 for none.
OMB_RUNTIME_EXPORT int fromSyscols(const QString &syscolsType);

} // namespace AdoTypes
