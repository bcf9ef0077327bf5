#pragma once
#include "EventWait.h"
#include "IsamReadBack.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <QRegularExpression>
#include <functional>

// The demo database (data/demo/demo.sql) behind the SQLite test data source,
// and a recordset read through the ADO stand-in, as the statement runner opens it.
class ExportDemoTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        // Made once per test program, copied for each test.
        const QString demo = kept(QStringLiteral("demo"), [](const QString &path) {
            QProcess sqlite;
            sqlite.setStandardInputFile(QStringLiteral(OMB_DEMO_SQL));
            sqlite.start(QStringLiteral("sqlite3"), { path });
            if (!sqlite.waitForFinished(eventwait::kLimitMs) || sqlite.exitCode() != 0)
                return QString::fromUtf8(sqlite.readAllStandardError()) + QStringLiteral(" (demo.sql)");
            return QString();
        });
        ASSERT_FALSE(demo.isEmpty());
        ASSERT_TRUE(QFile::copy(demo, databasePath()));
        m_con = AdoConnection::create();
        m_con->Open(connectionString());
    }

    // The database file `make` made at a path once per test program under
    // `key` (from the test's database as it is then, when `fromCurrent`),
    // kept for the tests after it; empty, with the failure reported, when it
    // could not be made.
    static QString kept(
        const QString &key, const std::function<QString(const QString &path)> &make, bool fromCurrent = false)
    {
        static QTemporaryDir folder;
        static QMap<QString, QString> made;
        if (made.contains(key))
            return made.value(key);
        const QString path = folder.filePath(QStringLiteral("db%1.sqlite").arg(made.size()));
        if (fromCurrent && !QFile::copy(databasePath(), path)) {
            ADD_FAILURE() << "cannot copy the test's database";
            return {};
        }
        const QString failure = make(path);
        if (!failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return {};
        }
        made.insert(key, path);
        return path;
    }
    // The test's database becomes a copy of `file`, the connection opened anew on it.
    void replaceDatabase(const QString &file)
    {
        if (m_con && m_con->State())
            m_con->Close();
        QFile::remove(databasePath());
        ASSERT_TRUE(QFile::copy(file, databasePath()));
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
