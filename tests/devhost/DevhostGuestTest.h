#pragma once
// A host stand-in test with devhost/start's second user beside the program
// user: a job of the guest's own and, when the test names a prefix for it, a
// throw-away library the guest owns, named by that prefix and the process.
#include "DevhostLibraryTest.h"

#include <QCoreApplication>

#include <memory>

class DevhostGuestTest : public DevhostLibraryTest
{
protected:
    explicit DevhostGuestTest(const char *prefix, const char *guestPrefix = nullptr)
        : DevhostLibraryTest(prefix)
        , m_guestPrefix(QString::fromLatin1(guestPrefix))
    {
    }
    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_guest = openGuest();
        ASSERT_TRUE(m_guest && m_guest->connected()) << "devhost/start names no second user";
        m_guestName = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
        if (m_guestPrefix.isEmpty())
            return;
        m_glib = scratchlibrary::name(m_guestPrefix);
        scratchlibrary::drop(*m_guest, m_glib);
    }
    void TearDown() override
    {
        // The program user's objects first: they may stand on the guest's, which
        // the host keeps while they do; the guest's library then goes whole.
        DevhostLibraryTest::TearDown();
        if (m_guest && !m_glib.isEmpty())
            scratchlibrary::drop(*m_guest, m_glib);
    }

    // Another value for every setting of pg_settings `s`, as `x.v` (a FROM
    // item): the other truth value, another of an enum's values, the other end
    // of a number's range, a string the setting takes (`searchPath` for
    // search_path); NULL where there is none.
    static QString otherSettingValues(const QString &searchPath)
    {
        return QStringLiteral(R"(CROSS JOIN LATERAL (SELECT CASE s.vartype
  WHEN 'bool' THEN CASE WHEN s.setting = 'on' THEN 'off' ELSE 'on' END
  WHEN 'enum' THEN (SELECT e FROM pg_catalog.unnest(s.enumvals) e WHERE e <> s.setting LIMIT 1)
  WHEN 'integer' THEN CASE WHEN s.setting = s.min_val THEN s.max_val ELSE s.min_val END
  WHEN 'real' THEN CASE WHEN s.setting = s.min_val THEN s.max_val ELSE s.min_val END
  ELSE CASE pg_catalog.lower(s.name)
    WHEN 'client_encoding' THEN 'LATIN1' WHEN 'datestyle' THEN 'SQL, DMY' WHEN 'timezone' THEN 'Asia/Tokyo'
    WHEN 'search_path' THEN '%1' WHEN 'default_tablespace' THEN 'pg_default'
    WHEN 'temp_tablespaces' THEN 'pg_default' WHEN 'default_text_search_config' THEN 'pg_catalog.simple'
    WHEN 'timezone_abbreviations' THEN 'Australia' WHEN 'restrict_nonsystem_relation_kind' THEN 'view'
    WHEN 'plpgsql.extra_errors' THEN 'shadowed_variables' WHEN 'plpgsql.extra_warnings' THEN 'shadowed_variables'
    WHEN 'lc_monetary' THEN 'C' WHEN 'lc_numeric' THEN 'C' WHEN 'lc_time' THEN 'C'
    ELSE s.setting || 'x' END END AS v) x)")
            .arg(searchPath);
    }

    QString m_guestPrefix;
    std::unique_ptr<OdbcExec> m_guest;
    // The guest user's name, as devhost/start gives it.
    QString m_guestName;
    // The guest's own library; empty when the test names no prefix for it.
    QString m_glib;
};
