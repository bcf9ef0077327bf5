/*
 * Exercises the shell's error window, command-line parsing, display settings, and the options and
 * procedure-popup dialogs. Every test but the error-window one runs under its own ScopedSession,
 * and where stored values matter it starts from a cleared start-up store. Values go in through
 * SaveStartupSetting, session.changeOptions or widgets found by object name. They come out through
 * the session options, GetStartupSetting, dialog controls or the optionsAccepted signal.
 * ApplyOptions is driven through an OptionsTarget whose callbacks, together with RecordingJobLog,
 * record the isolation levels, statements and job-log requests they receive, so the test can check
 * what ran and which failures were reported.
 */
#include "tst_shell_windows_helpers.h"

namespace {

// Records what the options ask of the host job log.
class RecordingJobLog : public IHostJobLog
{
public:
    bool JobLogAvailable() const override { return available; }
    void setJobLogAvailable(bool a) override { available = a; }
    QString SPLIB() const override { return splib; }
    void setSPLIB(const QString &l) override { splib = l; }
    void LogonAndLoad() override { }
    // Logs the request and reports success; the ApplyOptions test expects this entry first in
    // calls, ahead of the QAQQINI settings.
    bool EnableQAQQINI() override
    {
        calls << "EnableQAQQINI";
        return true;
    }
    // A true flag is logged as 1 and false as 0, the form the ApplyOptions test compares against.
    void SetQAQQINIMessageDebug(bool on) override { calls << QString("MessageDebug %1").arg(on); }
    void SetQAQQINIForceJoinOrder(bool on) override { calls << QString("ForceJoinOrder %1").arg(on); }
    void SetQueryTimeOut(qint32 s) override { calls << QString("TimeOut %1").arg(s); }
    // Only the fact of the call is logged; the three arguments are dropped.
    void RJobLog(const QString &, const QString &, const QString &) override { calls << "RJobLog"; }
    bool available = false;
    QString splib;
    // One entry per logged call, in call order, compared as a whole list by the ApplyOptions test.
    QStringList calls;
};

} // namespace

// A second report reuses the single ErrDisplay window and overwrites every field, empty values
// included. Escape only hides the window, so a third report shows the same window again, and
// unload is what destroys it.
TEST(ErrDisplayTest, ASecondReportOverwritesTheOneWindow)
{
    // The native error is passed as an int and shown as the text -204.
    ErrDisplay::ErrDisp("Statement Prepare", "first", "42000", -204);
    ErrDisplay *w = ErrDisplay::instance();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "SQL Statement Error");
    EXPECT_EQ(w->findChild<QLineEdit *>("NativeError")->text(), "-204");
    // Empty SQL state and native error must blank the fields the first report filled, not leave
    // 42000 and -204 behind.
    ErrDisplay::ErrDisp("Input Error", "second", "", "");
    EXPECT_EQ(ErrDisplay::instance(), w);
    EXPECT_EQ(w->findChild<QLineEdit *>("Operation")->text(), "Input Error");
    EXPECT_EQ(w->findChild<QPlainTextEdit *>("Description")->toPlainText(), "second");
    EXPECT_EQ(w->findChild<QLineEdit *>("SQLState")->text(), "");
    EXPECT_EQ(w->findChild<QLineEdit *>("NativeError")->text(), "");
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    // Null QVariants are accepted for the state and native error as well.
    ErrDisplay::ErrDisp("again", "third", QVariant(), QVariant());
    EXPECT_TRUE(w->isVisible());
    // Removes the window so later tests that check ErrDisplay::exists start from none.
    ErrDisplay::unload();
    EXPECT_FALSE(ErrDisplay::exists());
}

// Generic mode is chosen only when the first whitespace-separated word is exactly 1; anything
// else, empty input included, leaves AS/400-specific mode on.
TEST(CommandLineTest, OnlyAFirstArgumentOf1SelectsGenericMode)
{
    const struct
    {
        const char *line;
        bool as400;
    } cases[] = {
        { "", true },
        { "2", true },
        { "01", true },
        { "   1 x", false },
        { "1", false },
        { "1x", true },
        { "\"1\"", true },
        { "\t1\tfoo", false },
    };
    ScopedSession session;
    for (const auto &c : cases) {
        // Traced cases: "   1 x" and the tab-separated "1 foo" both split to a first word of 1, so
        // generic mode. 01, 1x and a quoted 1 are not that word, so AS/400 mode.
        ReadCommandLine(c.line);
        EXPECT_EQ(session->AS400SpecificMode(), c.as400) << c.line;
    }
    // The result is one-based: slot 0 stays empty and slots 1 to 10 hold the first ten words. Of
    // the twelve words a to l, slot 10 is j, and k and l are dropped.
    const QStringList args = GetCommandLineArgs("a b c d e f g h i j k l", 10);
    ASSERT_EQ(args.size(), 11);
    EXPECT_EQ(args[0], "");
    EXPECT_EQ(args[10], "j");
}

// LoadDisplaySettings fills defaults on an empty store, emits optionsChanged once per load and
// returns the keys whose stored value could not be read. Such a key keeps its default while the
// other keys still load.
TEST(LoadDisplaySettingsTest, DefaultsAndABadValueAffectOnlyItsOwnKey)
{
    clearStartup();
    ScopedSession session;
    int changes = 0;
    // Counts emissions so the test can show that a whole load is announced once, not once per key.
    QObject::connect(&*session, &Session::optionsChanged, [&] { ++changes; });
    EXPECT_TRUE(LoadDisplaySettings().isEmpty());
    EXPECT_EQ(changes, 1);
    const SessionOptions &o = session->options();
    EXPECT_EQ(o.RowColor1, 16770017u);
    EXPECT_EQ(o.RowColor2, 16777215u);
    EXPECT_EQ(o.RecordsetCacheSize, 250);
    EXPECT_EQ(o.FixedBackColor, 14737632u);
    EXPECT_EQ(o.DiagramNTEFill, 15007690u);
    EXPECT_FALSE(o.ProcReturnsResultSet);

    // Clr1 gets text that is not a number; the other two keys are valid and must still apply.
    SaveStartupSetting("Clr1", "not a colour");
    SaveStartupSetting("CurrentCacheSize", 100);
    SaveStartupSetting("ProcResults", true);
    const QStringList failed = LoadDisplaySettings();
    // Only the unreadable key is reported, and RowColor1 keeps the default checked above.
    EXPECT_EQ(failed, QStringList { "Clr1" });
    EXPECT_EQ(session->options().RowColor1, 16770017u);
    EXPECT_EQ(session->options().RecordsetCacheSize, 100);
    EXPECT_TRUE(session->options().ProcReturnsResultSet);
}

// The dialog opens showing stored values, and result() is derived from the current controls at any
// time, before or after OK.
TEST(OptionsTest, DialogShowsStoredValuesAndTheResultFollowsTheControls)
{
    clearStartup();
    ScopedSession session;
    LoadDisplaySettings();
    // These three are saved only after LoadDisplaySettings, yet the dialog built below still shows
    // them.
    SaveStartupSetting("IsolationLevel", "RS");
    SaveStartupSetting("QueryTimeLimit", 30);
    SaveStartupSetting("PrivateQAQQINI", true);
    // out of range: no selection, no failure
    session.changeOptions([](SessionOptions &o) { o.GridLinesFixedStyle = 99; });
    frmOptions dlg;
    EXPECT_EQ(dlg.findChild<QLineEdit *>("txtQueryTimeLimit")->text(), "30");
    // Stored RS selects the third isolation radio button, rbIsolationLevel_2.
    EXPECT_TRUE(dlg.findChild<QRadioButton *>("rbIsolationLevel_2")->isChecked());
    EXPECT_FALSE(dlg.findChild<QCheckBox *>("cbAutoCommit")->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox *>("cbUsePrivateQAQQINI")->isChecked());
    EXPECT_EQ(dlg.findChild<QComboBox *>("cboxGridLinesFixed")->currentIndex(), -1);
    // Fourteen grid-line styles are offered, so 99 has no matching index.
    EXPECT_EQ(dlg.findChild<QComboBox *>("cboxGridLines")->count(), 14);
    // result() needs no OK click; it already reports RS from the checked button.
    EXPECT_EQ(dlg.result().isolationLevel, "RS");

    // Autocommit wins over any selected level.
    dlg.findChild<QRadioButton *>("rbIsolationLevel_3")->setChecked(true);
    dlg.findChild<QCheckBox *>("cbAutoCommit")->setChecked(true);
    OptionsResult seen;
    // seen keeps the last result the dialog emitted on OK.
    QObject::connect(&dlg, &frmOptions::optionsAccepted, [&](const OptionsResult &r) { seen = r; });
    QTest::mouseClick(dlg.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(seen.isolationLevel, "AC");
    EXPECT_EQ(dlg.result().isolationLevel, "AC");

    // Autocommit cleared with *None chosen: commitment control at cursor stability.
    dlg.findChild<QCheckBox *>("cbAutoCommit")->setChecked(false);
    dlg.findChild<QRadioButton *>("rbIsolationLevel_0")->setChecked(true);
    EXPECT_EQ(dlg.result().isolationLevel, "CS");
    QTest::mouseClick(dlg.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(seen.isolationLevel, "CS");
    // After OK the check moves to rbIsolationLevel_1, the button matching the CS that was
    // reported.
    EXPECT_TRUE(dlg.findChild<QRadioButton *>("rbIsolationLevel_1")->isChecked());
}

// In AS/400 mode, a procedure library the host would not accept keeps the dialog open and emits
// nothing. It also raises an Input Error naming the Stored Procedures Library. A valid name is
// trimmed and upper-cased.
TEST(OptionsTest, ALibraryNameTheHostRefusesIsNotAccepted)
{
    clearStartup();
    ScopedSession session;
    // The library is a host's: without one the box is disabled.
    session->setAS400SpecificMode(true);
    LoadDisplaySettings();
    frmOptions dlg;
    dlg.show();
    int accepted = 0;
    OptionsResult seen;
    QObject::connect(&dlg, &frmOptions::optionsAccepted, [&](const OptionsResult &r) {
        ++accepted;
        seen = r;
    });
    auto *library = dlg.findChild<QLineEdit *>("ProcedureLibrary");
    auto *ok = dlg.findChild<QPushButton *>("Command1");
    // Refused in turn: an embedded space, empty, blanks only, a leading digit, a period,
    // surrounding quotes and an eleven-character name.
    for (const char *refused : { "MY LIB", "", "   ", "1LIB", "LIB.X", "\"MYLIB\"", "ABCDEFGHIJK" }) {
        // Cleared each time so each try holds only its own text.
        library->clear();
        QTest::keyClicks(library, refused);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(accepted, 0) << refused;
        EXPECT_TRUE(dlg.isVisible()) << refused;
        ASSERT_TRUE(ErrDisplay::exists());
        EXPECT_EQ(ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text(), "Input Error");
        EXPECT_TRUE(ErrDisplay::instance()
                        ->findChild<QPlainTextEdit *>("Description")
                        ->toPlainText()
                        .contains("Stored Procedures Library"))
            << refused;
    }
    // Removed so the final check shows the valid name raised no error.
    ErrDisplay::unload();
    // A name typed in lower case is the host's name in capitals.
    library->clear();
    // Worked example: " mylib " is trimmed to mylib and capitalised to MYLIB before it is emitted.
    QTest::keyClicks(library, " mylib ");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(seen.procedureLibrary, "MYLIB");
    EXPECT_FALSE(ErrDisplay::exists());
}

// Checks both modes in the logon and options dialogs. Host-only controls are enabled exactly when
// a host is used, and otherwise carry the shared needs-host tooltip; the other listed controls
// stay enabled either way.
TEST(OptionsTest, WithoutAHostTheHostsOptionsAreDisabledAndSayWhy)
{
    clearStartup();
    // What only a host acts on, in the logon dialog and the options dialog; the
    // isolation level and the time limit act on every connection.
    const QStringList logonHostOnly { "cbUsePrivateQAQQINI", "cbQAQQINIMessageDebug" };
    const QStringList logonLive { "cbAutoCommit", "txtQueryTimeLimit", "txtUID", "cboDSNList" };
    const QStringList optionsHostOnly { "ProcedureLibrary", "Text2", "Frame3", "cbUsePrivateQAQQINI",
        "cbQAQQINIMessageDebug", "cbQAQQINIForceJoinOrder", "cbOpStatLim", "OptStatLimText", "Text3", "Text6" };
    const QStringList optionsLive { "rbIsolationLevel_1", "cbAutoCommit", "txtQueryTimeLimit", "optProcResultSet",
        "DiagramSkipChars", "cboxGridLines" };
    // Each pass builds a fresh session and fresh dialogs, so the mode is set before the dialogs
    // are created.
    for (const bool host : { false, true }) {
        ScopedSession session;
        session->setAS400SpecificMode(host);
        LoadDisplaySettings();
        frmODBCLogon logon;
        frmOptions options;
        // isEnabledTo(dialog) is false when the widget or any parent up to the dialog is disabled,
        // so a control inside a disabled frame counts as disabled too.
        const auto check = [host](QWidget *dialog, const QStringList &hostOnly, const QStringList &live) {
            for (const QString &name : hostOnly) {
                auto *w = dialog->findChild<QWidget *>(name);
                ASSERT_NE(w, nullptr) << name.toStdString();
                EXPECT_EQ(w->isEnabledTo(dialog), host) << name.toStdString();
                // With a host the tooltip must be empty, so the reason is not shown where it does
                // not apply.
                EXPECT_EQ(w->toolTip(), host ? QString() : SharedMenus::needsHostText()) << name.toStdString();
            }
            for (const QString &name : live) {
                auto *w = dialog->findChild<QWidget *>(name);
                ASSERT_NE(w, nullptr) << name.toStdString();
                EXPECT_TRUE(w->isEnabledTo(dialog)) << name.toStdString() << " host " << host;
            }
        };
        check(&logon, logonHostOnly, logonLive);
        check(&options, optionsHostOnly, optionsLive);
        // The library's label goes with its box.
        auto *form = qobject_cast<QFormLayout *>(
            options.findChild<QLineEdit *>("ProcedureLibrary")->parentWidget()->layout()->itemAt(0)->layout());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->labelForField(options.findChild<QLineEdit *>("ProcedureLibrary"))->isEnabledTo(&options), host);
    }

    // Without a host, a stored library the host would refuse does not block OK:
    // the user could not mend the disabled box, and it is kept as it was.
    ScopedSession session;
    // Stored before loading; this name is refused in AS/400 mode, but this session is not in that
    // mode.
    SaveStartupSetting("ProcedureLibrary", "MY LIB");
    LoadDisplaySettings();
    frmOptions dlg;
    int accepted = 0;
    OptionsResult seen;
    QObject::connect(&dlg, &frmOptions::optionsAccepted, [&](const OptionsResult &r) {
        ++accepted;
        seen = r;
    });
    QTest::mouseClick(dlg.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(accepted, 1);
    // The stored name passes through unchanged, untrimmed and with its space.
    EXPECT_EQ(seen.procedureLibrary, "MY LIB");
    EXPECT_FALSE(ErrDisplay::exists());
}

// ApplyOptions stores each value, pushes the changes to the session, and passes them to the
// connection and job log through the target. It carries on past a failed step and returns a
// message for each failure.
TEST(OptionsTest, ApplyingStoresAndAppliesEveryValue)
{
    clearStartup();
    ScopedSession session;
    LoadDisplaySettings();
    session->setAS400SpecificMode(true);
    QList<int> levels;
    QStringList statements;
    RecordingJobLog log;
    OptionsTarget target;
    target.setIsolationLevel = [&](int v) { levels << v; };
    // Records each statement; any CALL throws, so the rest of ApplyOptions must survive an
    // exception from execute.
    target.execute = [&](const QString &sql) {
        statements << sql;
        if (sql.startsWith("CALL"))
            throw std::runtime_error("CPF0006 errors occurred in command");
    };
    target.jobLog = &log;

    OptionsResult o;
    o.isolationLevel = "RS";
    o.procedureLibrary = "MYLIB";
    // Not a number, so the skip-character count must stay at the 2 set below, and this step
    // reports an error.
    o.skipChars = "three";
    o.rowColor1 = 0x0000FF;
    o.rowColor2 = 0x00FF00;
    o.usePrivateQAQQINI = true;
    o.messageDebug = true;
    o.queryTimeLimit = "*Nomax";
    o.gridLines = 4;
    o.gridLinesFixed = 12;
    // Set before the connect below, so this change is not counted in changes.
    session.changeOptions([](SessionOptions &so) { so.SkipCharCount = 2; });
    int changes = 0;
    QObject::connect(&*session, &Session::optionsChanged, [&] { ++changes; });
    const QStringList errors = ApplyOptions(o, target);

    // Exactly one isolation change reaches the connection callback.
    EXPECT_EQ(levels, QList<int> { 4096 });
    ASSERT_GE(statements.size(), 2);
    EXPECT_EQ(statements[0], "set transaction isolation level RS");
    // Expected verbatim as the second statement, after the isolation statement.
    EXPECT_EQ(statements[1], "CALL QSYS.QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)");
    EXPECT_EQ(GetStartupSetting("IsolationLevel", "AC"), "RS");
    EXPECT_EQ(log.splib, "MYLIB");
    // The session is told of the applied values with a single optionsChanged.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(session->options().SkipCharCount, 2); // text in the box keeps the count
    EXPECT_EQ(GetStartupSetting("Clr1", 0), QString::number(0x0000FF));
    EXPECT_EQ(session->options().RowColor2, 0x00FF00u);
    EXPECT_EQ(session->options().GridLinesFixedStyle, 12);
    // *Nomax is stored and applied as 0 seconds.
    EXPECT_EQ(session->options().QueryTimeLimitSecs, 0);
    EXPECT_EQ(GetStartupSetting("QueryTimeLimit", 5), "0");
    // No limit reaches the server job too.
    EXPECT_EQ(log.calls, (QStringList { "EnableQAQQINI", "MessageDebug 1", "ForceJoinOrder 0", "TimeOut 0" }));
    // Failures are reported, not swallowed, and every later step still ran.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("Skip Characters"));
    EXPECT_TRUE(errors[1].contains("CPF0006"));

    OptionsResult big = o;
    // Too large for the limit, so QueryTimeLimitSecs keeps the 30 set below, while the valid skip
    // count 4 still applies.
    big.queryTimeLimit = "99999999999";
    big.skipChars = "4";
    session.changeOptions([](SessionOptions &so) { so.QueryTimeLimitSecs = 30; });
    ApplyOptions(big, target);
    EXPECT_EQ(session->options().QueryTimeLimitSecs, 30);
    EXPECT_EQ(session->options().SkipCharCount, 4);
    EXPECT_EQ(adoIsolationValue("AC"), 256);
    EXPECT_EQ(adoIsolationValue("RR"), 65536);
    // An unknown code gives -1.
    EXPECT_EQ(adoIsolationValue("XX"), -1);
    // Autocommit has its own statement text, naming NC rather than AC.
    EXPECT_EQ(isolationStatement("AC"), "set transaction isolation level NC");
}

// Closing the popup through its close box, with no OK button, still stores the chosen option in
// the session and the start-up store. A new popup then opens with that option checked.
TEST(ProcPopupTest, TheCloseBoxKeepsAndStoresTheChoice)
{
    clearStartup();
    ScopedSession session;
    {
        frmProcPopup popup;
        popup.show();
        popup.findChild<QRadioButton *>("optProcResultSet")->setChecked(true);
        // The popup is destroyed at the end of this block, so the later checks see only what close
        // stored.
        popup.close();
    }
    EXPECT_TRUE(session->options().ProcReturnsResultSet);
    // The flag is stored as the text True.
    EXPECT_EQ(GetStartupSetting("ProcResults", false), "True");
    frmProcPopup again;
    EXPECT_TRUE(again.findChild<QRadioButton *>("optProcResultSet")->isChecked());
}
