#pragma once
#include "IsamReadBack.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QProcess>
#include <QRegularExpression>

// The demo database (data/demo/demo.sql) behind the SQLite test data source,
// and a recordset read through the ADO stand-in, as the statement runner opens it.
class ExportDemoTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        QProcess sqlite;
        sqlite.setStandardInputFile(QStringLiteral(OMB_DEMO_SQL));
        sqlite.start(QStringLiteral("sqlite3"), { databasePath() });
        ASSERT_TRUE(sqlite.waitForFinished(60000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
        m_con = AdoConnection::create();
        m_con->Open(connectionString());
    }
    void TearDown() override
    {
        if (m_con && m_con->State())
            m_con->Close();
        SqliteOdbcTest::TearDown();
    }

    // A forward-only server cursor read in blocks of cacheSize rows.
    AdoRecordsetPtr open(const QString &sql, int cacheSize = 250)
    {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCacheSize(cacheSize);
        rs->Open(sql, m_con);
        return rs;
    }
    // The same rows as the sqlite3 program gives them, values in the order of `columns`.
    IsamReadBack sourceRows(const QString &sql, const QStringList &columns)
    {
        IsamReadBack out;
        out.columns = columns;
        const QByteArray json = IsamReadBack::run(
            QStringLiteral("sqlite3"), { QStringLiteral("-json"), databasePath(), sql }, &out.failure);
        for (const QJsonValue &r : QJsonDocument::fromJson(json).array()) {
            QStringList row;
            for (const QString &c : columns)
                row << IsamReadBack::fromJson(r.toObject().value(c));
            out.rows << row;
        }
        return out;
    }

    AdoConnectionPtr m_con;
};

// Values compared across formats: numbers by value, and NULL the same as an
// empty text where the format keeps no difference.
inline QString comparable(const QString &v, bool nullIsEmpty)
{
    if (nullIsEmpty && v == IsamReadBack::nullText())
        return QString();
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d+(\.\d+)?([eE][+-]?\d+)?$)"));
    if (number.match(v).hasMatch())
        return QString::number(v.toDouble(), 'g', 15);
    return v;
}
