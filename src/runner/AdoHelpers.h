#pragma once
#include <QString>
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

} // namespace AdoHelpers
