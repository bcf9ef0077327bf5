// The maps between ODBC SQL types, ADO data types and DB2 catalog type names,
// read from the runtime's one type table.
#include <ombODBC400/odbcstmt.h>

#include <ombRuntime/AdoTypeInfo.h>

int odbcstmt::ODBCtoADOType(int C)
{
    return AdoTypes::describedAs(C);
}

QString odbcstmt::AdoTypeText(int i)
{
    return AdoTypeInfo::text(AdoTypes::info(i).catalogText);
}

int odbcstmt::SyscolsToADOType(const QString &SyscolType)
{
    return AdoTypes::fromSyscols(SyscolType);
}

QString odbcstmt::ADOToSyscolsType(int SyscolType)
{
    return AdoTypeInfo::text(AdoTypes::info(SyscolType).syscolsType);
}

bool odbcstmt::isNumericType(int ADOType)
{
    return AdoTypes::info(ADOType).is(AdoTypeInfo::Numeric);
}

bool odbcstmt::IsTemporalType(int ADOType)
{
    return AdoTypes::info(ADOType).is(AdoTypeInfo::Temporal);
}
