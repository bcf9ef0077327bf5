// The maps between ODBC SQL types, ADO data types and DB2 catalog type names.
#include <ombODBC400/odbcstmt.h>

#include <sqlext.h>

int odbcstmt::ODBCtoADOType(int C)
{
    switch (C) {
    case SQL_CHAR:
        return 129;
    case SQL_NUMERIC:
        return 131;
    case SQL_DECIMAL:
        return 14;
    case SQL_INTEGER:
        return 3;
    case SQL_SMALLINT:
        return 2;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return 5;
    case SQL_REAL:
        return 4;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return 7;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return 134;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return 135;
    case SQL_VARCHAR:
        return 200;
    case SQL_LONGVARCHAR:
        return 201;
    case SQL_BINARY:
    case SQL_VARBINARY:
        return 128;
    case SQL_LONGVARBINARY:
        return 205;
    case SQL_BIGINT:
        return 20;
    case SQL_TINYINT:
        return 16;
    case SQL_BIT:
        return 11;
    case SQL_WCHAR:
        return 130;
    case SQL_WVARCHAR:
        return 202;
    case SQL_WLONGVARCHAR:
        return 203;
    case SQL_GUID:
        return 72;
    default:
        return 0;
    }
}

QString odbcstmt::AdoTypeText(int i)
{
    switch (i) {
    case 0:
    case 10:
        return QStringLiteral("Empty");
    case 2:
        return QStringLiteral("SMALLINT");
    case 3:
        return QStringLiteral("INTEGER");
    case 4:
        return QStringLiteral("SINGLE");
    case 5:
        return QStringLiteral("DOUBLE");
    case 6:
        return QStringLiteral("CURRENCY");
    case 7:
    case 133:
        return QStringLiteral("DATE");
    case 8:
        return QStringLiteral("BSTR");
    case 9:
        return QStringLiteral("ID DISPATCH");
    case 11:
        return QStringLiteral("BOOLEAN");
    case 12:
    case 138:
        return QStringLiteral("VARIANT");
    case 13:
        return QStringLiteral("UNKNOWN");
    case 14:
        return QStringLiteral("DECIMAL");
    case 16:
        return QStringLiteral("TINYINT");
    case 17:
        return QStringLiteral("UNSIGNED TINY INTEGER");
    case 18:
        return QStringLiteral("UNSIGNED SMALL INTEGER");
    case 19:
    case 21:
        return QStringLiteral("UNSIGNED INTEGER");
    case 20:
        return QStringLiteral("BIGINT");
    case 64:
        return QStringLiteral("File Time");
    case 72:
        return QStringLiteral("GUID");
    case 128:
        return QStringLiteral("BINARY");
    case 129:
    case 130:
        return QStringLiteral("CHAR");
    case 131:
        return QStringLiteral("NUMERIC");
    case 132:
        return QStringLiteral("USER DEFINED");
    case 134:
        return QStringLiteral("TIME");
    case 135:
        return QStringLiteral("TIMESTAMP");
    case 136:
        return QStringLiteral("CHAPTER");
    case 137:
        return QStringLiteral("FILETIME");
    case 139:
        return QStringLiteral("VAR NUMERIC");
    case 200:
    case 202:
        return QStringLiteral("VARCHAR");
    case 201:
    case 203:
        return QStringLiteral("LONG VARCHAR");
    case 204:
        return QStringLiteral("VARGRAPHIC");
    case 205:
        return QStringLiteral("LONG VARGRAPHIC");
    default:
        return QStringLiteral("Not Defined!");
    }
}

int odbcstmt::SyscolsToADOType(const QString &SyscolType)
{
    static const struct
    {
        const char *name;
        int ado;
    } map[] = { { "BIGINT", 20 }, { "INTEGER", 3 }, { "SMALLINT", 2 }, { "DECIMAL", 14 }, { "NUMERIC", 14 },
        { "FLOAT", 5 }, { "BLOB", 205 }, { "CHAR", 129 }, { "VARCHAR", 130 }, { "CLOB", 201 }, { "GRAPHIC", 128 },
        { "VARG", 204 }, { "DBCLOB", 203 }, { "DATE", 133 }, { "TIME", 134 }, { "TIMESTMP", 135 }, { "DATALINK", 132 },
        { "DISTINCT", 132 } };
    for (const auto &m : map) {
        if (SyscolType == QLatin1String(m.name))
            return m.ado;
    }
    return 0;
}

QString odbcstmt::ADOToSyscolsType(int SyscolType)
{
    switch (SyscolType) {
    case 2:
    case 16:
        return QStringLiteral("SMALLINT");
    case 3:
        return QStringLiteral("INTEGER");
    case 5:
        return QStringLiteral("FLOAT");
    case 12:
    case 132:
        return QStringLiteral("DISTINCT");
    case 14:
        return QStringLiteral("DECIMAL");
    case 20:
        return QStringLiteral("BIGINT");
    case 128:
        return QStringLiteral("GRAPHIC");
    case 129:
        return QStringLiteral("CHAR");
    case 130:
        return QStringLiteral("VARCHAR");
    case 131:
        return QStringLiteral("NUMERIC");
    case 133:
        return QStringLiteral("DATE");
    case 134:
        return QStringLiteral("TIME");
    case 135:
        return QStringLiteral("TIMESTMP");
    case 201:
        return QStringLiteral("CLOB");
    case 203:
        return QStringLiteral("DBCLOB");
    case 204:
        return QStringLiteral("VARG");
    case 205:
        return QStringLiteral("BLOB");
    default:
        return QString();
    }
}

bool odbcstmt::isNumericType(int ADOType)
{
    switch (ADOType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131:
    case 139:
        return true;
    default:
        return false;
    }
}

bool odbcstmt::IsTemporalType(int ADOType)
{
    return ADOType == 7 || ADOType == 133 || ADOType == 134 || ADOType == 135;
}
