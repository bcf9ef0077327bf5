#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QString>
#include <QStringList>
#include <QVariant>

// Names, defaults and classes of ADO type codes, as the parameter dialog and
// the result window show them.
namespace AdoHelpers {

// True for the numeric codes 2 to 6, 14, 16 to 21, 131 and 139.
bool isNumericType(int adoType);
// The display name ("Small Integer", "Var Char", ...); empty for an unknown code.
QString decodeType(int adoType);
// The ADO constant's name ("adSmallInt", ...); "Not Defined!" for an unknown code.
QString DecodeADODataType(int adoType);
// A starting value for a parameter of the type.
QVariant TypeDefault(int adoType);

// For the result window, its information commands and the property sheet:
// The labels of the field attribute bits that are set, in a fixed test order
// (not in the order of the bit values); bits outside the known sixteen are ignored.
QStringList DecodeFieldAttributes(qint32 attributes);
// "Not Supported;" for 0, else four pieces: "Required;", "Optional;", "Read;",
// "Write;", each ";" alone when its bit is not set.
QString DecodeProperties(qint32 attributes);
bool IsNumericField(const AdoField &field);
// The DB2 column type a CREATE TABLE for a result column uses ("Char(10)",
// "Decimal(11,2)", "VarChar(20)", ...); empty for an unknown type.
QString ADOtoSQLType(const AdoField &field);
// The column type text for a type code and the sizes ADOtoSQLType reads from a field.
QString ADOtoSQLType(int adoType, long definedSize, int precision, int numericScale);
// An in-memory recordset with the source's field definitions and its rows from
// the current one to the end, positioned on the last row copied. A closed
// source gives a new recordset that is not open. The source is left at its end.
AdoRecordsetPtr MakeDisconnectedRecordset(AdoRecordset &source);

} // namespace AdoHelpers
