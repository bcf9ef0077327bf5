/*
 * Exercises AS400Utils::SaveToMember and the frmSaveToMember dialog against a live host, then
 * checks the results through a separate OdbcExec connection. SetUp builds a private schema and
 * source file, and TearDown drops them. The helpers seed, records, lines and members read and
 * write members by overriding the file to one member at job scope before each statement. The
 * static block and replace hooks let tests watch each staged block and the final copy, or break
 * them. The offline test and the dialog tests use only a ScopedSession and never touch the host.
 */
#include "AS400Utils.h"
#include "CodeWindow.h"
#include "EditorFileCommands.h"
#include "HostSessionTest.h"
#include "ModalHelpers.h"
#include "OdbcExec.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SourceFile.h"
#include "frmSaveToMember.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcstmt.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Doubles each single quote so the command fits inside the quoted literal, but passes the length
// of the undoubled command: "A'B" becomes 'A''B' with length 3.
QString qcmdexc(const QString &command)
{
    QString doubled = command;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("call qsys.qcmdexc('%1', %2)").arg(doubled).arg(command.size());
}

} // namespace

// Saves into a source file in a library of its own (other tests read and count
// DEMOLIB's files meanwhile), checked through a second host job that overrides
// the file to the member it reads.
class SaveToMemberTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(openOdbcConnection());
        m_check = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_check->connected()) << m_check->lastError().toStdString();
        // The pid modulo 100000 keeps the name within ten characters, for example pid 1234567
        // gives STM34567.
        m_lib = QStringLiteral("STM%1").arg(QCoreApplication::applicationPid() % 100000);
        // A schema left over from a run with the same pid would make the create below fail, so it
        // is dropped first and its result ignored.
        m_check->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_lib));
        ASSERT_TRUE(m_check->exec(QStringLiteral("create schema %1").arg(m_lib))) << m_check->lastError().toStdString();
        // The file name is the number padded to five digits, so 42 gives OMBT00042, nine
        // characters in all.
        m_file = QStringLiteral("OMBT%1").arg(QRandomGenerator::global()->bounded(100000), 5, 10, QLatin1Char('0'));
        // The record length holds the sequence number, the date and 80 characters of text, which
        // the too-long-line test relies on.
        ASSERT_TRUE(m_check->exec(qcmdexc(QStringLiteral("CRTSRCPF FILE(%1/%2) RCDLEN(92)").arg(m_lib, m_file))))
            << m_check->lastError().toStdString();
    }

    void TearDown() override
    {
        // The hooks are static and their lambdas capture test locals by reference, so they are
        // cleared before anything else that could still call them.
        AS400Utils::setBlockHook({});
        AS400Utils::setReplaceHook({});
        // Both guards are needed because SetUp can return early, before the connection, the
        // library or the file exists.
        if (m_check && !m_file.isEmpty())
            m_check->exec(qcmdexc(QStringLiteral("DLTF FILE(%1/%2)").arg(m_lib, m_file)));
        if (m_check && !m_lib.isEmpty())
            m_check->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_lib));
        m_check.reset();
        HostSessionTest::TearDown();
    }

    // A member with lines, written without the code under test.
    void seed(const QString &member, const QStringList &lines)
    {
        // The job-scoped override below sends the plain inserts into this member. Each row gets
        // sequence i+1, the fixed date 100101 and the line text.
        ASSERT_TRUE(m_check->exec(qcmdexc(QStringLiteral("ADDPFM FILE(%1/%2) MBR(%3)").arg(m_lib, m_file, member))));
        ASSERT_TRUE(m_check->exec(qcmdexc(
            QStringLiteral("OVRDBF FILE(%2) TOFILE(%1/%2) MBR(%3) OVRSCOPE(*JOB)").arg(m_lib, m_file, member))));
        for (int i = 0; i < lines.size(); ++i) {
            QString text = lines.at(i);
            // Quotes are doubled because the text goes into a quoted SQL literal.
            text.replace(QLatin1Char('\''), QLatin1String("''"));
            ASSERT_TRUE(m_check->exec(
                QStringLiteral("insert into %1.%2 values (%3, 100101, '%4')").arg(m_lib, m_file).arg(i + 1).arg(text)));
        }
    }

    // Sequence number, date and text of every record of the member.
    QList<QList<QVariant>> records(const QString &member)
    {
        // The override is job-wide and the last seed or read may point at another member, so it is
        // set again on every read.
        EXPECT_TRUE(m_check->exec(qcmdexc(
            QStringLiteral("OVRDBF FILE(%2) TOFILE(%1/%2) MBR(%3) OVRSCOPE(*JOB)").arg(m_lib, m_file, member))));
        return m_check->query(
            QStringLiteral("select srcseq, srcdat, rtrim(srcdta) from %1.%2 order by srcseq").arg(m_lib, m_file));
    }

    QStringList lines(const QString &member)
    {
        QStringList out;
        for (const auto &r : records(member))
            out << r.value(2).toString();
        return out;
    }

    QStringList members()
    {
        // The member list goes to an outfile in QTEMP. Names come back padded to a fixed width, so
        // they are trimmed before comparing.
        EXPECT_TRUE(m_check->exec(qcmdexc(QStringLiteral("DSPFD FILE(%1/%2) TYPE(*MBRLIST) OUTPUT(*OUTFILE) "
                                                         "FILEATR(*PF) OUTFILE(QTEMP/MBRS)")
                                              .arg(m_lib, m_file))));
        QStringList out;
        for (const auto &r : m_check->query(QStringLiteral("select mlname from qtemp.mbrs order by mlname")))
            out << r.value(0).toString().trimmed();
        return out;
    }

    // numbered(3, "new") gives "new 1", "new 2", "new 3".
    static QStringList numbered(int n, const QString &prefix)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << QStringLiteral("%1 %2").arg(prefix).arg(i);
        return out;
    }

    std::unique_ptr<OdbcExec> m_check;
    QString m_lib;
    QString m_file;
};

TEST_F(SaveToMemberTest, NewMembersGetEveryLineNumberedFromOneAcrossBlocks)
{
    const QString today = AS400Utils::sourceDate(QDate::currentDate());
    for (int n : { 1, 25, 26, 50, 51 }) {
        const QString member = QStringLiteral("M%1").arg(n);
        const QStringList text = numbered(n, QStringLiteral("line"));
        AS400Utils utils;
        ASSERT_TRUE(utils.SaveToMember(m_lib, m_file, member, false, text))
            << n << " " << utils.errorText().toStdString();
        const auto recs = records(member);
        ASSERT_EQ(recs.size(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(recs.at(i).value(0).toDouble(), i + 1);
            // The dates are compared as numbers, so the host's value matches even when it is
            // padded or formatted differently from the string sourceDate returns.
            EXPECT_EQ(recs.at(i).value(1).toString().toInt(), today.toInt());
            EXPECT_EQ(recs.at(i).value(2).toString(), text.at(i));
        }
    }
    EXPECT_EQ(members(), (QStringList { "M1", "M25", "M26", "M50", "M51" }));
}

TEST_F(SaveToMemberTest, NamesTypedInLowerCaseReachTheSameMember)
{
    AS400Utils utils;
    // The leading blank, the lower case and the trailing blank must all be normalised before the
    // names reach the host.
    ASSERT_TRUE(utils.SaveToMember(QLatin1Char(' ') + m_lib.toLower(), m_file.toLower(), QStringLiteral("lowmbr "),
        false, { QStringLiteral("SELECT 1 FROM SYSIBM.SYSDUMMY1") }))
        << utils.errorText().toStdString();
    EXPECT_EQ(lines(QStringLiteral("LOWMBR")), QStringList { "SELECT 1 FROM SYSIBM.SYSDUMMY1" });
}

TEST_F(SaveToMemberTest, RecordsAreReplacedOnlyWhenOverwriteIsAllowed)
{
    seed(QStringLiteral("SCRIPT"), { QStringLiteral("old 1"), QStringLiteral("old 2") });

    AS400Utils refused;
    EXPECT_FALSE(
        refused.SaveToMember(m_lib, m_file, QStringLiteral("SCRIPT"), false, numbered(3, QStringLiteral("new"))));
    // The refusal is reported through lastResult and errorText, and the seeded records stay as
    // they were.
    EXPECT_EQ(refused.lastResult(), AS400Utils::SaveResult::MemberExists);
    EXPECT_EQ(refused.errorText(), QStringLiteral("Member exists and overwrite was not checked"));
    EXPECT_EQ(lines(QStringLiteral("SCRIPT")), (QStringList { "old 1", "old 2" }));

    AS400Utils allowed;
    ASSERT_TRUE(
        allowed.SaveToMember(m_lib, m_file, QStringLiteral("SCRIPT"), true, numbered(30, QStringLiteral("new"))))
        << allowed.errorText().toStdString();
    EXPECT_EQ(lines(QStringLiteral("SCRIPT")), numbered(30, QStringLiteral("new")));
    // The text was staged in a member of its own, which is gone again.
    EXPECT_EQ(members(), QStringList { "SCRIPT" });
}

TEST_F(SaveToMemberTest, AnEmptyMemberIsWrittenWithoutAsking)
{
    // Seeding with no lines creates an empty member. Saving into it succeeds even with overwrite
    // false.
    seed(QStringLiteral("EMPTY"), {});
    AS400Utils utils;
    ASSERT_TRUE(utils.SaveToMember(m_lib, m_file, QStringLiteral("EMPTY"), false, numbered(2, QStringLiteral("x"))))
        << utils.errorText().toStdString();
    EXPECT_EQ(lines(QStringLiteral("EMPTY")), numbered(2, QStringLiteral("x")));
}

TEST_F(SaveToMemberTest, ALineTooLongForTheRecordLeavesTheOldMember)
{
    seed(QStringLiteral("SCRIPT"), { QStringLiteral("old 1"), QStringLiteral("old 2") });
    QStringList text = numbered(40, QStringLiteral("new"));
    text[32] = QString(81, QLatin1Char('X')); // RCDLEN(92) leaves 80 characters of text

    AS400Utils utils;
    EXPECT_FALSE(utils.SaveToMember(m_lib, m_file, QStringLiteral("SCRIPT"), true, text));
    EXPECT_EQ(utils.lastResult(), AS400Utils::SaveResult::HostError);
    EXPECT_TRUE(utils.errorText().contains(QStringLiteral("not changed"))) << utils.errorText().toStdString();
    EXPECT_EQ(lines(QStringLiteral("SCRIPT")), (QStringList { "old 1", "old 2" }));
    EXPECT_EQ(members(), QStringList { "SCRIPT" });

    // A new member that cannot be written is not left behind half written.
    AS400Utils fresh;
    // FRESH did not exist before, and the failed save must not leave it created.
    EXPECT_FALSE(fresh.SaveToMember(m_lib, m_file, QStringLiteral("FRESH"), true, text));
    EXPECT_EQ(members(), QStringList { "SCRIPT" });
}

TEST_F(SaveToMemberTest, TheMemberIsReplacedByOneCopyAndNeverWrittenLineByLine)
{
    seed(QStringLiteral("SCRIPT"), numbered(27, QStringLiteral("old")));
    QStringList written;
    // Records the member each block is written to. Returning true lets the write go on.
    AS400Utils::setBlockHook([&](const QString &member, int) {
        written << member;
        return true;
    });
    QStringList replaced;
    AS400Utils::setReplaceHook([&](const QString &member) {
        replaced << member;
        return true;
    });
    AS400Utils utils;
    ASSERT_TRUE(utils.SaveToMember(m_lib, m_file, QStringLiteral("SCRIPT"), true, numbered(60, QStringLiteral("new"))))
        << utils.errorText().toStdString();
    EXPECT_EQ(lines(QStringLiteral("SCRIPT")), numbered(60, QStringLiteral("new")));
    // 60 lines make three blocks (1 to 25, 26 to 50, 51 to 60). All of them go to a scratch member
    // whose name starts with OMB, never to SCRIPT itself.
    ASSERT_EQ(written.size(), 3);
    for (const QString &member : written)
        EXPECT_TRUE(member.startsWith(QLatin1String("OMB"))) << member.toStdString();
    EXPECT_EQ(replaced, QStringList { "SCRIPT" });
    EXPECT_EQ(members(), QStringList { "SCRIPT" });
}

TEST_F(SaveToMemberTest, ACopyTheHostRefusesLeavesTheOldTextAndSaysSo)
{
    const QStringList old = numbered(27, QStringLiteral("old"));
    seed(QStringLiteral("SCRIPT"), old);
    // Returning false makes the final copy fail after every block has been staged.
    AS400Utils::setReplaceHook([](const QString &) { return false; });
    AS400Utils utils;
    EXPECT_FALSE(
        utils.SaveToMember(m_lib, m_file, QStringLiteral("SCRIPT"), true, numbered(60, QStringLiteral("new"))));
    EXPECT_EQ(utils.lastResult(), AS400Utils::SaveResult::HostError);
    EXPECT_TRUE(utils.errorText().startsWith(QStringLiteral("The member keeps its old text.")))
        << utils.errorText().toStdString();
    EXPECT_EQ(lines(QStringLiteral("SCRIPT")), old);
    EXPECT_EQ(members(), QStringList { "SCRIPT" });
}

// The job of the ODBC connection ends while the text is written or just before the
// member is replaced: the member keeps its old text whole, the message says so
// exactly, and a scratch member left behind is named with what it holds.
TEST_F(SaveToMemberTest, AJobEndedDuringTheWriteLeavesTheOldTextAndTheMessageSaysWhatIsWhere)
{
    openMainConnection();
    const QStringList old = numbered(27, QStringLiteral("old"));
    const QStringList text = numbered(60, QStringLiteral("new"));
    // Where the job ends: before a block of the scratch member (its first line), or
    // before the copy into the member (0).
    for (const int endBefore : { 1, 26, 51, 0 }) {
        SCOPED_TRACE(testing::Message() << "ended before " << (endBefore ? "line " : "the copy") << endBefore);
        // The previous round ended the main connection's job, so each round disconnects and opens
        // a fresh one.
        if (const std::shared_ptr<odbccon> odbc = session->MainOdbcConnection())
            odbc->Disconnect();
        ASSERT_TRUE(openOdbcConnection());
        const QString member = QStringLiteral("END%1").arg(endBefore);
        seed(member, old);

        auto stmt = odbcstmt::create();
        ASSERT_TRUE(stmt->Make(session->MainOdbcConnection()));
        // Reads the identifier of the main connection's job so endJob can end it through the
        // separate check connection, which survives.
        ASSERT_TRUE(stmt->CEX(QStringLiteral("select pg_backend_pid()")) && stmt->Fetch());
        const int pid = stmt->Getc(1).toInt();
        stmt->Kill();
        ASSERT_GT(pid, 0);
        OdbcExec *check = m_check.get();
        auto endJob = [check, pid] { EXPECT_TRUE(HostSessionTest::endJob(*check, pid)); };
        AS400Utils::setBlockHook([&](const QString &to, int firstLine) {
            // Only a write to the scratch member whose block starts at the chosen line ends the
            // job. The seeded member is never the target.
            if (endBefore != 0 && to != member && firstLine == endBefore)
                endJob();
            return true;
        });
        AS400Utils::setReplaceHook([&](const QString &) {
            if (endBefore == 0)
                endJob();
            return true;
        });
        AS400Utils utils;
        EXPECT_FALSE(utils.SaveToMember(m_lib, m_file, member, true, text));
        AS400Utils::setBlockHook({});
        AS400Utils::setReplaceHook({});
        const QString message = utils.errorText();

        EXPECT_EQ(lines(member), old) << message.toStdString();
        // An end during staging and an end before the copy give different opening sentences, and
        // both leave the old records in place.
        EXPECT_TRUE(message.startsWith(endBefore ? QStringLiteral("The member was not changed.")
                                                 : QStringLiteral("The member keeps its old text.")))
            << message.toStdString();
        // Exactly one scratch member must survive, and the message has to name it.
        const QStringList left = members().filter(QRegularExpression(QStringLiteral("^OMB")));
        ASSERT_EQ(left.size(), 1) << message.toStdString();
        const QString scratch = left.first();
        EXPECT_TRUE(message.contains(scratch)) << message.toStdString();
        if (endBefore == 0) {
            EXPECT_TRUE(message.contains(QStringLiteral("The new text is complete in member %1").arg(scratch)))
                << message.toStdString();
            // When the job ends just before the copy, the scratch member holds the whole new text,
            // line for line.
            EXPECT_EQ(lines(scratch), text);
        } else {
            EXPECT_TRUE(message.contains(QStringLiteral("holds an incomplete copy"))) << message.toStdString();
        }
        // The scratch member is removed so the next round's ^OMB filter finds only its own.
        m_check->exec(qcmdexc(QStringLiteral("RMVM FILE(%1/%2) MBR(%3)").arg(m_lib, m_file, scratch)));
    }
}

// A member read into a code window (as the code harvester opens one) and saved
// unedited comes back record for record: the line end after the last record
// ends that record and adds none. So does a text without a final line end.
TEST_F(SaveToMemberTest, AMemberSavedUneditedFromAnEditorComesBackUnchanged)
{
    openMainConnection();
    session->recall().LastLibraryName = m_lib;
    session->recall().LastMemberFile = m_file;
    // The responder accepts the dialog without showing it. Restore clears it even when an
    // assertion returns early from the test.
    frmSaveToMember::setResponder([](frmSaveToMember &) { return true; });
    struct Restore
    {
        ~Restore() { frmSaveToMember::setResponder({}); }
    } restore;
    ScriptedUserPrompt prompt;
    auto sequenceAndText = [this](const QString &member) {
        QList<QPair<double, QString>> out;
        for (const auto &r : records(member))
            out.append({ r.value(0).toDouble(), r.value(2).toString() });
        return out;
    };
    SourceFile source(m_file, m_lib);
    auto retrieveAndSave = [&](const QString &member) {
        // A failed retrieval is recorded, and an empty text is then loaded and saved.
        const std::optional<QString> text = source.GetSource(member);
        EXPECT_TRUE(text) << source.lastError().toStdString();
        CodeWindow w;
        w.LoadCode(text.value_or(QString()), QStringLiteral("C"));
        session->recall().LastMemberName = member;
        EXPECT_TRUE(w.commands()->SaveToMember());
        return text.value_or(QString());
    };

    const struct
    {
        const char *member;
        QStringList lines;
    } cases[] = {
        { "ONE", { "SELECT 1 FROM SYSIBM.SYSDUMMY1" } },
        { "BLOCKS", numbered(26, QStringLiteral("line")) },
        // An empty record of the member's own, last or between others, stays one record.
        { "BLANKS", { "SELECT *", "", "FROM T", "" } },
    };
    for (const auto &c : cases) {
        const QString member = QString::fromLatin1(c.member);
        SCOPED_TRACE(c.member);
        seed(member, c.lines);
        // The member was just added by seed, so SourceFile must re-read its member list before
        // GetSource can find it.
        source.RefreshMembers();
        const auto before = sequenceAndText(member);
        ASSERT_EQ(before.size(), c.lines.size());
        const QString first = retrieveAndSave(member);
        // Sequence numbers are compared as well as text, so a save that renumbered the records or
        // added an empty one would differ.
        EXPECT_EQ(sequenceAndText(member), before);
        // A second round must retrieve exactly the text of the first, which shows the save added
        // no trailing empty record.
        EXPECT_EQ(retrieveAndSave(member), first);
        EXPECT_EQ(sequenceAndText(member), before);
    }

    // Typed without a final line end: one record per line, leading blanks dropped.
    CodeWindow w;
    // CR LF separates the lines, and the second line is indented with two blanks.
    w.LoadCode(QStringLiteral("SELECT A\r\n  FROM T"), QStringLiteral("C"));
    session->recall().LastMemberName = QStringLiteral("TYPED");
    ASSERT_TRUE(w.commands()->SaveToMember());
    EXPECT_EQ(lines(QStringLiteral("TYPED")), (QStringList { "SELECT A", "FROM T" }));
    source.RefreshMembers();
    // Retrieval ends every record with CR LF, including the last one, so the saved text gains a
    // final line end.
    EXPECT_EQ(retrieveAndSave(QStringLiteral("TYPED")), QStringLiteral("SELECT A\r\nFROM T\r\n"));
    EXPECT_EQ(lines(QStringLiteral("TYPED")), (QStringList { "SELECT A", "FROM T" }));
    // No save along the way may have asked the user anything.
    EXPECT_TRUE(prompt.questions().isEmpty());
}

TEST_F(SaveToMemberTest, NamesBreakingTheHostRulesNeverReachACommand)
{
    seed(QStringLiteral("SCRIPT"), { QStringLiteral("old") });
    const struct
    {
        QString lib;
        QString file;
        const char *member;
    } cases[] = {
        { m_lib, m_file, "SCRIPT) OVRSCOPE(*JOB" },
        { m_lib, m_file, "SCRIPT') MBR(X" },
        { m_lib + QStringLiteral("/X"), m_file, "SCRIPT" },
        { m_lib, m_file + QStringLiteral(".X"), "SCRIPT" },
        { m_lib, m_file, "TOOLONGNAME" },
        { QString(), m_file, "SCRIPT" },
    };
    for (const auto &c : cases) {
        AS400Utils utils;
        EXPECT_FALSE(utils.SaveToMember(c.lib, c.file, QString::fromLatin1(c.member), true, { QStringLiteral("new") }));
        EXPECT_EQ(utils.lastResult(), AS400Utils::SaveResult::InvalidName) << c.lib.toStdString() << " " << c.member;
    }
    // The rejected names never reach a command, so the seeded member and the member list are
    // unchanged.
    EXPECT_EQ(lines(QStringLiteral("SCRIPT")), QStringList { "old" });
    EXPECT_EQ(members(), QStringList { "SCRIPT" });
}

TEST_F(SaveToMemberTest, AMissingFileIsReportedAndNothingIsWritten)
{
    AS400Utils utils;
    EXPECT_FALSE(
        utils.SaveToMember(m_lib, QStringLiteral("NOSUCHF"), QStringLiteral("M"), true, { QStringLiteral("x") }));
    EXPECT_EQ(utils.lastResult(), AS400Utils::SaveResult::HostError);
    EXPECT_FALSE(utils.errorText().isEmpty());
}

TEST(SaveToMemberOfflineTest, WithoutAConnectionNothingIsTried)
{
    // A ScopedSession with no open connection makes the save fail before any host call.
    ScopedSession session;
    AS400Utils utils;
    EXPECT_FALSE(utils.SaveToMember(
        QStringLiteral("DEMOLIB"), QStringLiteral("QSQLSRC"), QStringLiteral("M"), true, { QStringLiteral("x") }));
    EXPECT_EQ(utils.lastResult(), AS400Utils::SaveResult::NotConnected);
}

// ---- the dialog ---------------------------------------------------------------

class frmSaveToMemberTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Known previous values let the tests tell a stored name from one left untouched.
        session->recall().LastLibraryName = QStringLiteral("OLDLIB");
        session->recall().LastMemberFile = QStringLiteral("OLDFILE");
        session->recall().LastMemberName = QStringLiteral("OLDMBR");
    }

    ScopedSession session;
};

TEST_F(frmSaveToMemberTest, OkStoresTheNamesAndCancelKeepsTheOldOnes)
{
    frmSaveToMember dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Save to Member"));
    // Overwrite starts checked, and each name box holds at most ten characters.
    EXPECT_TRUE(dlg.cbOverwrite()->isChecked());
    for (QLineEdit *box : { dlg.txtLib(), dlg.txtFile(), dlg.txtMbr() })
        EXPECT_EQ(box->maxLength(), 10);

    dlg.show();
    QTest::keyClicks(dlg.txtLib(), QStringLiteral("mylib"));
    QTest::keyClicks(dlg.txtFile(), QStringLiteral("QSQLSRC"));
    // Twelve typed characters are cut to ten by the box's maximum length.
    QTest::keyClicks(dlg.txtMbr(), QStringLiteral("TOOLONGNAMEX"));
    EXPECT_EQ(dlg.member(), QStringLiteral("TOOLONGNAM"));
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(session->recall().LastLibraryName, QStringLiteral("OLDLIB"));
    EXPECT_EQ(session->recall().LastMemberName, QStringLiteral("OLDMBR"));

    frmSaveToMember ok;
    ok.show();
    // The setters fill the boxes directly, without typing.
    ok.setLibrary(QStringLiteral("mylib"));
    ok.setFileName(QStringLiteral("QSQLSRC"));
    ok.setMember(QStringLiteral("NEWMBR"));
    QTest::mouseClick(ok.findChild<QPushButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
    EXPECT_EQ(ok.result(), QDialog::Accepted);
    // Stored as typed; the host's capitals are the save's business.
    EXPECT_EQ(session->recall().LastLibraryName, QStringLiteral("mylib"));
    EXPECT_EQ(session->recall().LastMemberFile, QStringLiteral("QSQLSRC"));
    EXPECT_EQ(session->recall().LastMemberName, QStringLiteral("NEWMBR"));
}

TEST_F(frmSaveToMemberTest, OkRefusesNamesTheHostWouldNotTake)
{
    frmSaveToMember dlg;
    dlg.show();
    dlg.setLibrary(QStringLiteral("DEMOLIB"));
    // The parenthesis makes the file name invalid. Ok then warns, keeps the dialog open and stores
    // nothing.
    dlg.setFileName(QStringLiteral("QSQL)SRC"));
    dlg.setMember(QStringLiteral("M1"));
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(prompt.questions().size(), 1);
    const UserPrompt::Question message = prompt.questions().at(0);
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("Source file name \"QSQL)SRC\" is not a valid name")))
        << message.text.toStdString();
    EXPECT_EQ(message.title, QStringLiteral("Save to Member"));
    EXPECT_EQ(message.icon, UserPrompt::Icon::Warning);
    EXPECT_EQ(session->recall().LastLibraryName, QStringLiteral("OLDLIB"));
    EXPECT_EQ(session->recall().LastMemberFile, QStringLiteral("OLDFILE"));
}
