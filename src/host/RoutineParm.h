#pragma once
#include <QString>
#include <QVariant>

// One parameter row of a routine in the host catalog (QSYS2.SYSPARMS). The
// catalog names data types in two ways: the short names of the column catalog
// (CHAR, VARCHAR, VARG, TIMESTMP, DOUBLE) and the long names of the SQL
// standard (CHARACTER, CHARACTER VARYING, GRAPHIC VARYING, DOUBLE PRECISION).
// Both are read into one kind here, and every text built from a parameter
// (declarations, call code) goes from that kind.
class RoutineParm
{
public:
    enum class Kind {
        Other,
        SmallInt,
        Integer,
        BigInt,
        Decimal,
        Numeric,
        Real,
        Double,
        Char,
        VarChar,
        Clob,
        Graphic,
        VarGraphic,
        DbClob,
        Blob,
        Binary,
        VarBinary,
        Date,
        Time,
        Timestamp,
    };

    QString mode;
    // Null when the parameter has no name.
    QVariant name;
    QString dataType;
    QVariant length;
    QVariant precision;
    QVariant scale;
    // SYSPARMS ROW_TYPE: "P" a parameter, "R" a scalar function's result, "C"
    // a result column of a table function.
    QString rowType;

    static Kind kindOf(const QString &dataType);
    Kind kind() const { return kindOf(dataType); }
    // The type as it stands in a declaration: INTEGER, CHAR(10), DECIMAL(7,2),
    // VARGRAPHIC(20); a type outside the list as the catalog names it.
    QString sqlType() const;
    QString nameText() const;
    bool isOut() const { return mode == QLatin1String("OUT"); }
    bool isResultColumn() const { return rowType == QLatin1String("C"); }
};
