#include <ombRuntime/ClText.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/TextPad.h>

#include <gtest/gtest.h>

TEST(ClTextTest, MakeQcmdexcCall)
{
    const struct
    {
        const char *command;
        const char *separator;
        const char *expected;
    } cases[] = {
        { "QSYS/CHGJOB INQMSGRPY(*DFT)", ".", "call qsys.qcmdexc('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)" },
        { "SNDMSG MSG('x') TOUSR(*SYSOPR)", "/",
            "call qsys/qcmdexc('SNDMSG MSG(''x'') TOUSR(*SYSOPR)',0000000030.00000)" },
        { "", ".", "call qsys.qcmdexc('',0000000000.00000)" },
    };
    for (const auto &c : cases) {
        QString cmd = c.command;
        const QString result = MakeQcmdexcCall(cmd, c.separator);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(cmd, result);
    }
    QString longCmd(200, QLatin1Char('X'));
    EXPECT_TRUE(MakeQcmdexcCall(longCmd, ".").endsWith("',0000000200.00000)"));
}

TEST(TextPadTest, PadLeftAndPadRight)
{
    EXPECT_EQ(PadLeft(" 42 ", 5, "0"), "00042");
    EXPECT_EQ(PadLeft("123456", 5, "0"), "123456");
    EXPECT_EQ(PadLeft(" 12345 ", 5, "0"), " 12345 ");
    EXPECT_EQ(PadRight("AB", 5).toString(), "AB   ");
    EXPECT_EQ(PadRight("ABCDEF", 5).toString(), "ABCDEF");
    EXPECT_EQ(PadRight(7, 3).toString(), "7  ");
}

TEST(StartupSettingsTest, EmptyStoreGivesDefaultsAndValuesRoundTrip)
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    EXPECT_EQ(GetStartupSetting("Clr1", 16770017), "16770017");
    EXPECT_EQ(GetStartupSetting("Clr2", 16777215), "16777215");
    EXPECT_EQ(GetStartupSetting("QueryTimeLimit", 0).toInt(), 0);
    EXPECT_EQ(GetStartupSetting("PrivateQAQQINI", false), GetStartupSetting("PrivateQAQQINI", "False"));
    SaveStartupSetting("PrivateQAQQINI", true);
    SaveStartupSetting("Nskip", 5);
    EXPECT_EQ(GetStartupSetting("PrivateQAQQINI", false), "True");
    EXPECT_EQ(GetStartupSetting("Nskip", 0), "5");
}
