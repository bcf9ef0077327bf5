#pragma once
// The program as it stands before the logon dialog's OK in AS/400 mode: the host
// services registered, a local work database and the frame. For tests that log
// on through the program's own logon and then look at what the host saw.
#include "CatalogTestSession.h"
#include "HostServices.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/AdoRecordset.h>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class HostProgramBeforeLogon
{
public:
    // Call with ASSERT_NO_FATAL_FAILURE: the work database needs a folder.
    void open()
    {
        ASSERT_TRUE(m_dir.isValid());
        Session &s = *catalog.session;
        s.setAS400SpecificMode(true);
        s.setLocalConnection(AdoLocalDatabase::openOrCreate(m_dir.filePath(AdoLocalDatabase::fileName())));
        auto environment = std::make_shared<odbcenv>();
        environment->Sql_Init();
        s.setOdbcConnection(environment, nullptr);
        registrations = std::make_unique<QObject>();
        HostServices::registerServices(registrations.get());
        frame = new frmMain;
        Ombrix40MainMod::MainFrame = frame;
    }
    // The job log goes with its registration, before the connections close;
    // beforeMainCloses sees the main connection while it is still open.
    void close(const std::function<void(AdoConnection &)> &beforeMainCloses = {})
    {
        Session &s = *catalog.session;
        registrations.reset();
        if (const AdoConnectionPtr main = s.MainConnection(); main && main->State()) {
            if (beforeMainCloses)
                beforeMainCloses(*main);
            main->Close();
        }
        if (const std::shared_ptr<odbccon> odbc = s.MainOdbcConnection())
            odbc->Disconnect();
        s.setOdbcConnection(nullptr, nullptr);
        s.setMainConnection(nullptr);
        if (const AdoConnectionPtr local = s.LocalConnection(); local && local->State())
            local->Close();
        s.setLocalConnection(nullptr);
        delete frame;
        frame = nullptr;
        Ombrix40MainMod::MainFrame = nullptr;
    }

    CatalogTestSession catalog;
    std::unique_ptr<QObject> registrations;
    frmMain *frame = nullptr;

private:
    QTemporaryDir m_dir;
};

// The first column of each row a statement returns, trimmed.
inline QStringList firstColumnTexts(const AdoConnectionPtr &connection, const QString &sql)
{
    QStringList out;
    auto rs = AdoRecordset::create();
    rs->Open(sql, connection);
    while (!rs->Eof()) {
        out << rs->Fields().Item(0).Value().toString().trimmed();
        rs->MoveNext();
    }
    rs->Close();
    return out;
}
