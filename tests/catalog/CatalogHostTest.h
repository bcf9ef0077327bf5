#pragma once
#include "CatalogTestSession.h"
#include "HostOdbcTest.h"
#include "LibDef.h"

#include <memory>

// The catalog in AS/400 mode on a new main connection to the host stand-in.
class CatalogHostTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ctx = std::make_unique<CatalogTestSession>();
        m_ctx->session->setAS400SpecificMode(true);
        m_ctx->open(QStringLiteral("DSN=%1;UID=%2;PWD=%3;").arg(dsn(), user(), password()));
    }
    void TearDown() override
    {
        if (m_ctx && m_ctx->connection() && m_ctx->connection()->State())
            m_ctx->connection()->Close();
        m_ctx.reset();
    }

    // The host lists its libraries as its catalog files spell them: an ordinary
    // name in upper case, a delimited one as written.
    LibDefPtr hostLibrary(const QString &name)
    {
        const LibDefPtr lib = GetLibrary(name);
        EXPECT_EQ(lib->Name(), name) << "the library list spells the name differently";
        return lib;
    }

    std::unique_ptr<CatalogTestSession> m_ctx;
};
