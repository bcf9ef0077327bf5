#pragma once
// The program in generic mode on PostgreSQL itself (the AS/400 host stand-in's
// server, past its front end), with "Use Autocommit?" cleared: an SQL editor
// open on a main connection of the login user's. A fixture opens the editor
// in its SetUp once its tables are made, and closes it in its TearDown before
// it drops them (the editor's unit of work may hold them). A COPY the
// editor ever sends ends the test at once (HostPostgresTest's watch).
#include "HostEditorLogonTest.h"
#include "HostPostgresTest.h"

class ServerEditorTest : public HostPostgresTest
{
public:
    // The login user's connection to the server itself.
    static QString serverConnectionString() { return postgresConnectionString(); }

protected:
    void TearDown() override
    {
        closeEditor();
        HostPostgresTest::TearDown();
    }
    // The editor's connection takes `options` after the server's connection string.
    void openEditor(const QString &options)
    {
        session->setAS400SpecificMode(false);
        const AdoConnectionPtr main = AdoConnection::create();
        main->setAutoCommit(false);
        main->Open(serverConnectionString() + options);
        session->setMainConnection(main);
        Ombrix40MainMod::registerConnectionCommands(&registrations);
        RunnerWindows::registerWindows(&registrations);
        ErrDisplay::unload();
        doc = std::make_unique<frmDocument>();
        doc->show();
    }
    void closeEditor()
    {
        doc.reset();
        if (const AdoConnectionPtr main = session->MainConnection(); main && main->State())
            main->Close();
        ErrDisplay::unload();
    }
    QStringList run(const QString &text) { return runAtCursor(*doc, text); }

    ScopedSession session;
    std::unique_ptr<frmDocument> doc;
    QObject registrations;
};
