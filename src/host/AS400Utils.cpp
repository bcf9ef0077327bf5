/*
 * Writes editor lines into a member of a source physical file over an ODBC statement, and reads
 * view definitions over the main ADO connection. SaveToMember checks the names and opens m_stmt.
 * It overrides the file to the target member and probes it for records. It then writes the whole
 * text into a freshly added scratch member through a prepared insert, in blocks of BlockRows rows.
 * Finally it replaces the target with one CPYF command. m_stmt, m_library, m_file and m_sqlName
 * are set only by SaveToMember, so the private helpers work only inside a save. When the copy
 * fails, the member is read back, through the ODBC job or else the main connection, to report
 * which text it holds.
 */
#include "AS400Utils.h"

#include "HostCatalogQuery.h"
#include "HostNames.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcstmt.h>
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/ClText.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>

#include <QRandomGenerator>

namespace {

// Rows per execution of the prepared insert.
constexpr int BlockRows = 25;

// A function-local static shared by every instance and set through setBlockHook. An empty
// std::function means no hook, which writeLines tests before calling it.
AS400Utils::BlockHook &blockHook()
{
    static AS400Utils::BlockHook hook;
    return hook;
}

AS400Utils::ReplaceHook &replaceHook()
{
    static AS400Utils::ReplaceHook hook;
    return hook;
}

QString catalogSeparator()
{
    // An empty session separator falls back to ".". The result joins library and file into
    // m_sqlName and is also passed to MakeQcmdexcCall.
    const QString separator = Session::instance().CatalogSeparator();
    return separator.isEmpty() ? QStringLiteral(".") : separator;
}

} // namespace

void AS400Utils::setBlockHook(BlockHook hook)
{
    blockHook() = std::move(hook);
}

void AS400Utils::setReplaceHook(ReplaceHook hook)
{
    replaceHook() = std::move(hook);
}

QString AS400Utils::sourceDate(const QDate &date)
{
    // For example, 5 March 2026 gives "260305".
    return date.toString(QStringLiteral("yyMMdd"));
}

bool AS400Utils::fail(SaveResult result, const QString &text)
{
    // Records the outcome and message for lastResult and errorText. It returns false so that
    // callers can write "return fail(...)".
    m_result = result;
    m_error = text;
    return false;
}

QString AS400Utils::statementError()
{
    QString text = m_stmt ? m_stmt->ErrorDescription().trimmed() : QString();
    // A fixed message stands in when there is no statement or the host's description is blank.
    return text.isEmpty() ? QStringLiteral("The host refused the statement.") : text;
}

bool AS400Utils::hostCommand(const QString &command, QString *error)
{
    QString text = command;
    // The CL command runs as one statement through MakeQcmdexcCall. Cancel follows in both
    // outcomes so that m_stmt is free for the next statement. A null error pointer discards the
    // message.
    const QString call = MakeQcmdexcCall(text, catalogSeparator());
    const bool ok = m_stmt->CEX(call);
    if (!ok && error)
        *error = statementError();
    m_stmt->Cancel();
    return ok;
}

bool AS400Utils::overrideTo(const QString &member, QString *error)
{
    // With library MYLIB, file QSQLSRC and member X this sends "OVRDBF FILE(QSQLSRC)
    // TOFILE(MYLIB/QSQLSRC) MBR(X) OVRSCOPE(*JOB)". The job scope lets the later selects and
    // inserts on m_sqlName reach that member.
    return hostCommand(
        QStringLiteral("OVRDBF FILE(%1) TOFILE(%2/%1) MBR(%3) OVRSCOPE(*JOB)").arg(m_file, m_library, member), error);
}

bool AS400Utils::readRecords(QList<Record> *records, QString *error)
{
    records->clear();
    if (!m_stmt->CEX(QStringLiteral("select srcseq, srcdat, srcdta from %1 order by srcseq").arg(m_sqlName))) {
        *error = statementError();
        m_stmt->Cancel();
        return false;
    }
    while (m_stmt->Fetch()) {
        QString text = m_stmt->Getc(3).toString();
        // Trailing blanks are dropped so that the text compares equal to the blank-trimmed editor
        // lines built in SaveToMember. For example, "AB   " becomes "AB".
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        records->append({ m_stmt->Getc(1), m_stmt->Getc(2), text });
    }
    m_stmt->Cancel();
    return true;
}

bool AS400Utils::countIs(qint64 expected, QString *error)
{
    // A select that returns no row also fails, with the statement's error.
    if (!m_stmt->CEX(QStringLiteral("select count(*) from %1").arg(m_sqlName)) || !m_stmt->Fetch()) {
        *error = statementError();
        m_stmt->Cancel();
        return false;
    }
    const qint64 n = m_stmt->Getc(1).toLongLong();
    m_stmt->Cancel();
    // For example, writing 30 lines must leave exactly 30 records, which confirms every block
    // landed.
    if (n != expected) {
        *error = QStringLiteral("The member holds %1 records after writing %2 lines.").arg(n).arg(expected);
        return false;
    }
    return true;
}

// Writes the lines into the member the override points at, which must be empty.
bool AS400Utils::writeLines(const QString &member, const QStringList &lines, QString *error)
{
    QList<Record> records;
    records.reserve(lines.size());
    // The date is taken once, so every record of one save carries the same date, even across
    // midnight.
    const QString date = sourceDate(QDate::currentDate());
    for (int i = 0; i < lines.size(); ++i)
        records.append({ QVariant(i + 1), QVariant(date), lines.at(i) });
    // An empty text sends no insert; the member must then count zero records.
    if (records.isEmpty())
        return countIs(0, error);
    // Sequence numbers from 1 for the member being written; the hook sees them.
    const QString insert = QStringLiteral("insert into %1 values (?,?,?)").arg(m_sqlName);
    // The statement is prepared once for arrays of BlockRows rows. Each block rebinds rows 0 to
    // n-1 and executes only those.
    if (!m_stmt->MrPrep(insert, BlockRows)) {
        *error = statementError();
        m_stmt->Cancel();
        return false;
    }
    for (int at = 0; at < records.size(); at += BlockRows) {
        // The last block may be short. For example, 60 lines give blocks starting at 0, 25 and 50,
        // with n of 25, 25 and 10.
        const int n = std::min<int>(BlockRows, int(records.size()) - at);
        for (int r = 0; r < n; ++r) {
            const Record &rec = records.at(at + r);
            // A value the parameter cannot take would leave the previous block's
            // text in its row, so the write stops here.
            if (!m_stmt->MrBindParm(rec.seq, 1, r) || !m_stmt->MrBindParm(rec.date, 2, r)
                || !m_stmt->MrBindParm(rec.text, 3, r)) {
                *error = QStringLiteral("Line %1 does not fit a record of %2/%3 (%4 characters).")
                             .arg(at + r + 1)
                             .arg(m_library, m_file)
                             .arg(rec.text.size());
                m_stmt->Cancel();
                return false;
            }
        }
        // The hook receives the block's first line numbered from 1, for example 26 for the second
        // block.
        if (blockHook() && !blockHook()(member, at + 1)) {
            *error = QStringLiteral("Writing lines %1 to %2 failed.").arg(at + 1).arg(at + n);
            m_stmt->Cancel();
            return false;
        }
        if (!m_stmt->MrExecute(n)) {
            *error = statementError();
            m_stmt->Cancel();
            return false;
        }
    }
    m_stmt->Cancel();
    // Cancel closes the insert before countIs reuses m_stmt for its select.
    return countIs(records.size(), error);
}

// A member name that the file does not use yet, for staging the new text.
QString AS400Utils::scratchMember()
{
    // The name is "OMB" plus seven zero-padded digits, so 42 gives "OMB0000042". A draw whose
    // ADDPFM fails is replaced, up to five tries; an empty result means every try failed.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString name
            = QStringLiteral("OMB%1").arg(QRandomGenerator::global()->bounded(10000000), 7, 10, QLatin1Char('0'));
        if (hostCommand(QStringLiteral("ADDPFM FILE(%1/%2) MBR(%3)").arg(m_library, m_file, name)))
            return name;
    }
    return {};
}

bool AS400Utils::SaveToMember(
    const QString &vLibrary, const QString &vFileName, const QString &vMember, bool vOverWrite, const QStringList &T)
{
    // Reset first, so an object reused after a failure does not report the old result.
    m_result = SaveResult::Saved;
    m_error.clear();
    QStringList lines = T;
    // Only one trailing empty line is removed: the one an editor counts after a final line end.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    QString error;
    // HostNames::checked returns an empty name and fills error when a name is rejected; nothing
    // reaches the host before all three pass.
    m_library = HostNames::checked(vLibrary, QStringLiteral("Library"), &error);
    if (m_library.isEmpty())
        return fail(SaveResult::InvalidName, error);
    m_file = HostNames::checked(vFileName, QStringLiteral("Source file"), &error);
    if (m_file.isEmpty())
        return fail(SaveResult::InvalidName, error);
    const QString member = HostNames::checked(vMember, QStringLiteral("Member"), &error);
    m_member = member;
    if (member.isEmpty())
        return fail(SaveResult::InvalidName, error);
    if (lines.size() > MaxLines)
        return fail(SaveResult::HostError,
            QStringLiteral("A source member holds at most %1 lines; the text has %2.").arg(MaxLines).arg(lines.size()));

    const std::shared_ptr<odbccon> con = Session::instance().MainOdbcConnection();
    if (!con || !con->OK())
        return fail(SaveResult::NotConnected, QStringLiteral("There is no ODBC connection to the host."));
    m_sqlName = m_library + catalogSeparator() + m_file;

    m_stmt = odbcstmt::create();
    if (!m_stmt->Make(con))
        return fail(SaveResult::NotConnected, QStringLiteral("The ODBC connection to the host cannot run statements."));
    // Release holds a reference to m_stmt, so on every return from here on, failures included, it
    // kills and clears whatever statement m_stmt then holds.
    struct Release
    {
        std::shared_ptr<odbcstmt> &stmt;
        ~Release()
        {
            if (stmt)
                stmt->Kill();
            stmt.reset();
        }
    } release { m_stmt };

    if (!overrideTo(member, &error))
        return fail(SaveResult::HostError, error);

    // Does the member hold records? A member that does not exist reads as empty.
    if (!m_stmt->CEX(QStringLiteral("select * from %1").arg(m_sqlName)))
        return fail(SaveResult::HostError, statementError());
    // One fetched row is enough to decide that the member holds records.
    const bool hasRecords = m_stmt->Fetch();
    m_stmt->Cancel();

    if (hasRecords && !vOverWrite)
        return fail(SaveResult::MemberExists, QStringLiteral("Member exists and overwrite was not checked"));

    // The member's records as they are, to say afterwards what it holds.
    QList<Record> old;
    // The old text is kept only to recognize it when reading back after a failed copy.
    if (hasRecords && !readRecords(&old, &error))
        return fail(SaveResult::HostError, error);

    // The new text goes whole into a scratch member of the same file first, and
    // the member is then replaced by one copy command: at no moment does the
    // member hold part of a text, whenever the job ends.
    const QString scratch = scratchMember();
    if (scratch.isEmpty())
        return fail(SaveResult::HostError,
            QStringLiteral("No scratch member could be added to %1/%2 to write the text first.")
                .arg(m_library, m_file));
    QString ignored;
    // True when the scratch member is gone; otherwise a message must say where it is.
    auto dropScratch = [&] {
        return hostCommand(QStringLiteral("RMVM FILE(%1/%2) MBR(%3)").arg(m_library, m_file, scratch), &ignored);
    };
    const QString unchanged
        = hasRecords ? QStringLiteral("The member keeps its old text.") : QStringLiteral("The member was not changed.");
    // If the override or the write fails, the scratch member is removed and the override points
    // back at the member, whose text was never touched.
    if (!overrideTo(scratch, &error) || !writeLines(scratch, lines, &error)) {
        const bool dropped = dropScratch();
        overrideTo(member, &ignored);
        QString text = QStringLiteral("The member was not changed. %1").arg(error);
        if (!dropped)
            text += QStringLiteral("\nMember %1 of %2/%3 holds an incomplete copy of the new text.")
                        .arg(scratch, m_library, m_file);
        return fail(SaveResult::HostError, text);
    }
    const QString newTextKept
        = QStringLiteral("The new text is complete in member %1 of %2/%3.").arg(scratch, m_library, m_file);

    // With no replace hook the CPYF runs. A hook returning false skips it and sets the refusal
    // message in its place.
    bool replaced = !replaceHook() || replaceHook()(member);
    if (!replaced)
        error = QStringLiteral("The host did not copy member %1 into member %2.").arg(scratch, member);
    else
        replaced = hostCommand(QStringLiteral("CPYF FROMFILE(%1/%2) TOFILE(%1/%2) FROMMBR(%3) TOMBR(%4) "
                                              "MBROPT(*REPLACE)")
                                   .arg(m_library, m_file, scratch, member),
            &error);
    // Later statements of the job read the member, as after any save.
    const bool pointed = overrideTo(member, &ignored);
    if (replaced) {
        // After a successful copy, a failure to remove the scratch member is not reported.
        dropScratch();
        return true;
    }

    // The copy failed: the member holds one whole version, and which one is read back,
    // through the other host job when this one has ended.
    QStringList newLines = lines;
    // The new lines lose their trailing blanks exactly as readRecords trims records, so the
    // comparisons below can succeed.
    for (QString &line : newLines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    QStringList oldLines;
    for (const Record &r : std::as_const(old))
        oldLines << r.text;
    QStringList now;
    QString readError;
    bool read = false;
    if (pointed) {
        QList<Record> records;
        read = readRecords(&records, &readError);
        for (const Record &r : std::as_const(records))
            now << r.text;
    }
    // When the ODBC job could not point at or read the member, the read goes through the main
    // connection's own job.
    if (!read)
        read = readThroughMainConnection(member, &now, &readError);
    // Matching the new text counts as saved only when it cannot also be the old text. Saving an
    // unchanged text over itself, where old and new are equal, falls through to the "keeps its old
    // text" branch.
    if (read && now == newLines && !(hasRecords && now == oldLines)) {
        dropScratch();
        return true;
    }
    if (read && now == oldLines) {
        if (dropScratch())
            return fail(SaveResult::HostError, QStringLiteral("%1 %2").arg(unchanged, error));
        // The scratch member could not be removed, so the message adds where the complete new text
        // lies.
        return fail(SaveResult::HostError, QStringLiteral("%1 %2\n%3").arg(unchanged, error, newTextKept));
    }
    // Nothing could read the member: the copy is one command, so the member holds
    // its old text or the whole new one, and the new text is kept whole meanwhile.
    if (!read)
        return fail(SaveResult::Lost,
            QStringLiteral("The member holds either its old text or the whole new text: the host replaces it in one "
                           "command, and it could not be read afterwards (%1). %2 %3")
                .arg(readError, error, newTextKept));
    // The member read back as neither version, so the result is Lost and the message names the
    // scratch member holding the new text.
    return fail(SaveResult::Lost,
        QStringLiteral("The member holds neither its old text nor the new one after the copy failed. %1\n%2")
            .arg(error, newTextKept));
}

// The member's lines read through the main connection, which is a host job of
// its own: it still answers when the job of the ODBC connection has ended.
bool AS400Utils::readThroughMainConnection(const QString &member, QStringList *lines, QString *error)
{
    lines->clear();
    const std::shared_ptr<AdoConnection> conn = Session::instance().MainConnection();
    // A missing connection, or one whose State() is zero, cannot read.
    if (!conn || !conn->State()) {
        *error = QStringLiteral("There is no connection to the host.");
        return false;
    }
    bool ok = false;
    try {
        // The override is set on that connection's job. The inner try lets DLTOVR run even when
        // the select fails, so the override does not stay on that job.
        HostCatalogQuery::command(conn,
            QStringLiteral("OVRDBF FILE(%1) TOFILE(%2/%1) MBR(%3) OVRSCOPE(*JOB)").arg(m_file, m_library, member));
        try {
            const AdoRecordsetPtr rs = HostCatalogQuery::open(
                conn, QStringLiteral("select rtrim(srcdta), srcseq from %1 order by srcseq").arg(m_sqlName), {});
            // rtrim in the select drops trailing blanks as readRecords does in code, so the lines
            // compare the same way.
            for (; !rs->Eof(); rs->MoveNext())
                *lines << HostCatalogQuery::text(rs->Fields().Item(0).Value());
            rs->Close();
            ok = true;
        } catch (const OmbError &e) {
            *error = e.description();
        }
        HostCatalogQuery::command(conn, QStringLiteral("DLTOVR FILE(%1) LVL(*JOB)").arg(m_file));
    } catch (const OmbError &e) {
        // An error from the select, already stored, is kept over a later one from OVRDBF or
        // DLTOVR.
        if (error->isEmpty())
            *error = e.description();
    }
    return ok;
}

QString AS400Utils::GetViewDefinition(const QString &library, const QString &view)
{
    const AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(Session::instance().MainConnection());
    cmd->setCommandText(QStringLiteral("select DBXDFN from qsys") + catalogSeparator()
        + QStringLiteral("qadbxlfi where DBXLIB=? and DBXLFI = ?"));
    cmd->setCommandType(adCmdText);
    // The two parameters fill the two "?" markers in order: library first, then view.
    cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("P1"), adVarChar, adParamInput, 128, library));
    cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("P2"), adVarChar, adParamInput, 128, view));
    const AdoRecordsetPtr rs = AdoRecordset::create();
    rs->setCursorLocation(adUseClient);
    rs->Open(cmd);
    const QString source = QStringLiteral("AS400Utils");
    if (rs->Eof())
        throw OmbError(123321123, source, QStringLiteral("Error Retrieveing View Definition"));
    const QVariant definition = rs->Fields().Item(0).Value();
    rs->Close();
    // Both a database null and a null QVariant count as no definition.
    if (omb::isDbNull(definition) || definition.isNull())
        throw OmbError(123321123, source, QStringLiteral("View Definition is not available"));
    // One statement per definition: line breaks kept, trailing blanks and terminator dropped.
    QStringList lines = definition.toString().split(QLatin1Char('\n'));
    for (QString &l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
    }
    QString text = lines.join(QStringLiteral("\r\n")).trimmed();
    // Only one trailing ";" is removed.
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}
