/*
 * Carries the values of the options dialog into the running session, the settings store, the main
 * connection and the host job log. ApplyOptions edits a copy of the session options, saves each
 * setting, and calls the OptionsTarget functions and the job log for what must take effect now.
 * Each call that may throw runs inside step, which turns an OmbError or std::exception into one
 * line of the returned list, so the later steps still run. The copy replaces the session options
 * near the end, before the host-only CHGJOB call.
 */
#include "OptionsApply.h"

#include "IHostJobLog.h"
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>

#include <exception>
#include <limits>

// CS and RS share one value, so the number cannot tell the two codes apart; any other code, an
// empty one included, gives -1.
int adoIsolationValue(const QString &code)
{
    if (code == QLatin1String("AC"))
        return 256;
    if (code == QLatin1String("CS") || code == QLatin1String("RS"))
        return 4096;
    if (code == QLatin1String("RR"))
        return 65536;
    return -1;
}

QString isolationStatement(const QString &code)
{
    if (adoIsolationValue(code) < 0)
        return QString();
    // AC is sent as NC: "AC" gives "set transaction isolation level NC" and "RR" gives "set
    // transaction isolation level RR"; an unknown code gives an empty string.
    return QStringLiteral("set transaction isolation level ")
        + (code == QLatin1String("AC") ? QStringLiteral("NC") : code);
}

namespace {

// Exceptions of any other type are not caught here and leave ApplyOptions.
template <typename F> void step(QStringList &errors, const QString &what, F &&f)
{
    try {
        f();
    } catch (const OmbError &e) {
        errors << QStringLiteral("%1: %2").arg(what, e.description());
    } catch (const std::exception &e) {
        errors << QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

QStringList ApplyOptions(const OptionsResult &o, const OptionsTarget &t)
{
    Session &session = Session::instance();
    SessionOptions options = session.options();
    QStringList errors;

    step(errors, QStringLiteral("Isolation level"), [&] {
        // An empty level skips the whole step: nothing is saved and the connection is left as it
        // is.
        if (o.isolationLevel.isEmpty())
            return;
        SaveStartupSetting(QStringLiteral("IsolationLevel"), o.isolationLevel);
        if (t.setAutoCommit)
            t.setAutoCommit(o.isolationLevel == QLatin1String("AC"));
        if (t.setIsolationLevel)
            t.setIsolationLevel(adoIsolationValue(o.isolationLevel));
        if (t.execute)
            t.execute(isolationStatement(o.isolationLevel));
    });
    // Applied to the copy only; unlike the other options, it is not saved to the store here.
    options.ProcReturnsResultSet = o.procReturnsResultSet;
    step(errors, QStringLiteral("Stored procedures library"), [&] {
        SaveStartupSetting(QStringLiteral("ProcedureLibrary"), o.procedureLibrary);
        if (t.jobLog)
            t.jobLog->setSPLIB(o.procedureLibrary);
    });
    {
        bool ok = false;
        // Example: " 12 " saves 12, while "abc" or "40000" saves nothing and the count keeps its
        // old value, which the error line reports.
        const int n = o.skipChars.trimmed().toInt(&ok);
        if (ok && n >= -32768 && n <= 32767) {
            SaveStartupSetting(QStringLiteral("Nskip"), n);
            options.SkipCharCount = qint16(n);
        } else {
            errors << QStringLiteral("Skip Characters: \"%1\" is not a whole number; the count stays %2")
                          .arg(o.skipChars)
                          .arg(options.SkipCharCount);
        }
    }
    SaveStartupSetting(QStringLiteral("Clr1"), o.rowColor1);
    SaveStartupSetting(QStringLiteral("Clr2"), o.rowColor2);
    // Both row colours are saved and applied unconditionally, with no range check.
    options.RowColor2 = o.rowColor2;
    options.RowColor1 = o.rowColor1;
    // A negative grid style saves nothing and keeps the style in force.
    if (o.gridLines >= 0) {
        SaveStartupSetting(QStringLiteral("GridLines"), o.gridLines);
        options.GridLinesStyle = o.gridLines;
    }
    if (o.gridLinesFixed >= 0) {
        SaveStartupSetting(QStringLiteral("GridLinesFixed"), o.gridLinesFixed);
        options.GridLinesFixedStyle = o.gridLinesFixed;
    }
    options.ReportToPdfFlag = o.reportToPdf;
    SaveStartupSetting(QStringLiteral("ReportToPDF"), o.reportToPdf);

    SaveStartupSetting(QStringLiteral("PrivateQAQQINI"), o.usePrivateQAQQINI);
    // Turning the private copy off only records the setting; the job log is called only to turn it
    // on.
    if (o.usePrivateQAQQINI && t.jobLog)
        step(errors, QStringLiteral("Private query options"), [&] {
            if (!t.jobLog->EnableQAQQINI())
                throw OmbError(
                    0, QStringLiteral("frmOptions"), QStringLiteral("the private copy of QAQQINI could not be made"));
        });
    SaveStartupSetting(QStringLiteral("QAQQINIMessageDebug"), o.messageDebug);
    if (t.jobLog)
        step(errors, QStringLiteral("Message debug"), [&] { t.jobLog->SetQAQQINIMessageDebug(o.messageDebug); });
    SaveStartupSetting(QStringLiteral("QAQQINIForceJoinOrder"), o.forceJoinOrder);
    if (t.jobLog)
        step(errors, QStringLiteral("Force join order"), [&] { t.jobLog->SetQAQQINIForceJoinOrder(o.forceJoinOrder); });

    {
        bool ok = false;
        // "12.6" becomes 13 seconds, and "-5" is reported with nothing saved; text that is not a
        // number, an empty box included, takes the branch below and sets no limit.
        const double limit = o.queryTimeLimit.trimmed().toDouble(&ok);
        if (ok) {
            if (limit < 0 || limit > std::numeric_limits<qint32>::max()) {
                errors << QStringLiteral("Query Time Limit: %1 is out of range; the limit in force stays %2")
                              .arg(o.queryTimeLimit)
                              .arg(options.QueryTimeLimitSecs);
            } else {
                const qint32 seconds = qint32(qRound64(limit));
                SaveStartupSetting(QStringLiteral("QueryTimeLimit"), seconds);
                options.QueryTimeLimitSecs = seconds;
                if (t.jobLog)
                    step(errors, QStringLiteral("Query time limit"), [&] { t.jobLog->SetQueryTimeOut(seconds); });
            }
        } else {
            // No limit: the server job is told too, so the change takes effect now.
            options.QueryTimeLimitSecs = 0;
            SaveStartupSetting(QStringLiteral("QueryTimeLimit"), 0);
            if (t.jobLog)
                step(errors, QStringLiteral("Query time limit"), [&] { t.jobLog->SetQueryTimeOut(0); });
        }
    }

    options.DetailForeColor = o.detailFore;
    options.FixedForeColor = o.fixedFore;
    options.FixedBackColor = o.fixedBack;
    options.TotalRowForeColor = o.totalRowFore;
    options.TotalRowBackColor = o.totalRowBack;
    SaveStartupSetting(QStringLiteral("DetailForeground"), o.detailFore);
    SaveStartupSetting(QStringLiteral("FixedForeground"), o.fixedFore);
    SaveStartupSetting(QStringLiteral("FixedBackground"), o.fixedBack);
    SaveStartupSetting(QStringLiteral("TotalRowFore"), o.totalRowFore);
    SaveStartupSetting(QStringLiteral("TotalRowBack"), o.totalRowBack);

    // Diagram colours apply from the next start.
    SaveStartupSetting(QStringLiteral("clrTableFill"), o.tableFill);
    SaveStartupSetting(QStringLiteral("clrTableFont"), o.tableFont);
    SaveStartupSetting(QStringLiteral("clrPFFill"), o.pfFill);
    SaveStartupSetting(QStringLiteral("clrPFFont"), o.pfFont);
    SaveStartupSetting(QStringLiteral("clrLFFill"), o.lfFill);
    SaveStartupSetting(QStringLiteral("clrLFFont"), o.lfFont);
    SaveStartupSetting(QStringLiteral("clrJoinFill"), o.joinFill);
    SaveStartupSetting(QStringLiteral("clrJoinFont"), o.joinFont);
    SaveStartupSetting(QStringLiteral("clrViewFill"), o.viewFill);
    SaveStartupSetting(QStringLiteral("clrViewFont"), o.viewFont);
    SaveStartupSetting(QStringLiteral("clrNTEFill"), o.nteFill);
    SaveStartupSetting(QStringLiteral("clrNTEFont"), o.nteFont);

    // Only a host has the CHGJOB command; elsewhere it is expected to fail.
    session.setOptions(options);
    if (t.execute && session.AS400SpecificMode())
        step(errors, QStringLiteral("CHGJOB"), [&] {
            // The separator joins library and program: with "." the call reads CALL
            // QSYS.QCMDEXC(...), and with "/" it reads CALL QSYS/QCMDEXC(...).
            t.execute(QStringLiteral("CALL QSYS") + t.catalogSeparator
                + QStringLiteral("QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)"));
        });
    return errors;
}
