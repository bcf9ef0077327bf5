/*
 * Gives the ADO over SQLite tests their shared includes and a fixture, built on SqliteOdbcTest and
 * its dsn(), that opens connections and fills a numbered table.
 */
#pragma once
#include "AdoTestHelpers.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoxCatalog.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SqlText.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <bit>
#include <cstring>
#include <limits>

// The ADO over SQLite test's sources share these: its includes and the fixture
// with its connection and rows.
class AdoSqliteTest : public SqliteOdbcTest
{
protected:
    // Opens through the MSDASQL provider with UID and PWD left empty; both setProvider and the
    // Provider key name it.
    AdoConnectionPtr open()
    {
        auto c = AdoConnection::create();
        c->setProvider(QStringLiteral("MSDASQL"));
        c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
        return c;
    }
    // Creates seq with n from 1 to rows and s as "row n". The seed row always exists, so rows
    // below 1 still give one row, and a second call on the same database fails on the existing
    // table.
    void sequence(const AdoConnectionPtr &c, int rows)
    {
        c->Execute(QStringLiteral("create table seq (n integer, s varchar(40))"));
        c->Execute(
            QStringLiteral("insert into seq with recursive r(n) as (select 1 union all select n + 1 from r where "
                           "n < %1) select n, 'row ' || n from r")
                .arg(rows));
    }
};
