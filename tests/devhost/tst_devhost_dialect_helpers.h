#pragma once
#include "DevhostLibraryTest.h"
#include "OdbcExec.h"
#include "TransactionJob.h"

#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

// The dialect test's sources share these: its includes and the fixture with its
// library and column types.
class DevhostDialectTest : public DevhostLibraryTest
{
protected:
    DevhostDialectTest()
        : DevhostLibraryTest("DIA")
    {
    }

    // TYPE_NAME of each column of a table, by SQLColumns in the host's names on a connection of its own.
    QMap<QString, QString> columnTypeNames(const QString &table)
    {
        QMap<QString, QString> out;
        onFreshStatement(connectionString(), [&](SQLHSTMT st) {
            QByteArray schema = m_lib.toUtf8();
            QByteArray name = table.toUtf8();
            SQLCHAR percent[] = "%";
            if (SQL_SUCCEEDED(SQLColumns(st, nullptr, 0, reinterpret_cast<SQLCHAR *>(schema.data()), SQL_NTS,
                    reinterpret_cast<SQLCHAR *>(name.data()), SQL_NTS, percent, SQL_NTS))) {
                while (SQL_SUCCEEDED(SQLFetch(st))) {
                    char column[256] = { 0 };
                    char type[256] = { 0 };
                    SQLLEN ind = 0;
                    SQLGetData(st, 4, SQL_C_CHAR, column, sizeof column, &ind);
                    SQLGetData(st, 6, SQL_C_CHAR, type, sizeof type, &ind);
                    out.insert(QString::fromUtf8(column), QString::fromUtf8(type));
                }
            }
        });
        return out;
    }
};
