/*
 * Runs each test once for every entry of kDrivers, opening an MSDASQL connection to that driver by
 * its path and refreshing a prepared command's parameters. When the statement has markers, the
 * refresh must throw DB_E_PARAMUNAVAILABLE, record exactly one error on the connection and leave
 * no parameters. When it has none, the refresh must succeed with no parameters. The driver comes
 * from GetParam, so open and command only work inside the suite instantiated at the end.
 */
#include "AdoTestHelpers.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>

// Both real drivers here describe parameters, so the refusal path of parameter
// discovery runs against two small test drivers: one without SQLDescribeParam
// at all, one whose SQLDescribeParam answers HYC00.
namespace {

struct RefusingDriver
{
    const char *name;
    const char *path;
};

const RefusingDriver kDrivers[] = {
    { "WithoutDescribeParam", OMB_TEST_DRIVER_NODESCRIBE },
    { "DescribeParamAnswersHYC00", OMB_TEST_DRIVER_HYC00 },
};

class AdoRefusalTest : public ::testing::TestWithParam<RefusingDriver>
{
protected:
    // Builds the connection string from the current parameter's driver path, with empty UID and
    // PWD. The tests check State themselves instead of assuming Open succeeded.
    AdoConnectionPtr open()
    {
        auto c = AdoConnection::create();
        c->setProvider(QStringLiteral("MSDASQL"));
        c->Open(QStringLiteral("Driver=%1;UID=;PWD=;").arg(QString::fromUtf8(GetParam().path)));
        return c;
    }
    AdoCommandPtr command(const AdoConnectionPtr &c, const QString &text)
    {
        auto cmd = AdoCommand::create();
        cmd->setActiveConnection(c);
        cmd->setCommandText(text);
        // adCmdUnknown together with Prepared leaves the command's kind to the runtime, so Refresh
        // has to ask the driver.
        cmd->setCommandType(adCmdUnknown);
        cmd->setPrepared(true);
        return cmd;
    }
};

} // namespace

TEST_P(AdoRefusalTest, ParameterDiscoveryFailsWithParamUnavailable)
{
    auto c = open();
    ASSERT_EQ(c->State(), adStateOpen);
    EXPECT_EQ(c->Properties().Item(QStringLiteral("DBMS Name")).Value().toString(), QStringLiteral("Nodescribe"));

    auto cmd = command(c, QStringLiteral("select * from t where a = ? and b = ?"));
    // Cleared first so that the count of one checked afterwards belongs to this Refresh alone.
    c->Errors().Clear();
    QString source;
    const long number = errorNumberOf([&] {
        try {
            cmd->Parameters().Refresh();
        } catch (const OmbError &e) {
            source = e.source();
            throw;
        }
    });
    // Compared as a signed 32-bit value, the same number AdoErrorCode names on the next line.
    EXPECT_EQ(number, static_cast<qint32>(0x80040E51u));
    EXPECT_EQ(number, AdoErrorCode::DB_E_PARAMUNAVAILABLE);
    EXPECT_FALSE(source.isEmpty());
    ASSERT_EQ(c->Errors().Count(), 1);
    EXPECT_EQ(c->Errors().Item(0).Number(), AdoErrorCode::DB_E_PARAMUNAVAILABLE);
    EXPECT_FALSE(c->Errors().Item(0).Description().isEmpty());
    EXPECT_EQ(cmd->Parameters().Count(), 0);

    // The refusal leaves the connection usable, and a second try gives the same answer.
    EXPECT_EQ(errorNumberOf([&] { cmd->Parameters().Refresh(); }), AdoErrorCode::DB_E_PARAMUNAVAILABLE);
    EXPECT_EQ(c->State(), adStateOpen);
    c->Close();
    EXPECT_EQ(c->State(), adStateClosed);
}

TEST_P(AdoRefusalTest, StatementWithoutMarkersRefreshesToNoParameters)
{
    auto c = open();
    // A question mark inside a literal is text, not a marker.
    for (const QString &text : { QStringLiteral("select * from t"), QStringLiteral("select * from t where a = '?'") }) {
        SCOPED_TRACE(text.toStdString());
        auto cmd = command(c, text);
        c->Errors().Clear();
        EXPECT_EQ(errorNumberOf([&] { cmd->Parameters().Refresh(); }), 0);
        EXPECT_EQ(cmd->Parameters().Count(), 0);
        EXPECT_EQ(c->Errors().Count(), 0);
    }
    c->Close();
}

// Names each instance after the driver's name field, e.g.
// Drivers/AdoRefusalTest.ParameterDiscoveryFailsWithParamUnavailable/WithoutDescribeParam.
INSTANTIATE_TEST_SUITE_P(Drivers, AdoRefusalTest, ::testing::ValuesIn(kDrivers),
    [](const ::testing::TestParamInfo<RefusingDriver> &param) { return std::string(param.param.name); });
