#include "frmDocumentStatementCommands.h"

#include "CodeEditor.h"
#include "CodeWindow.h"
#include "CommonDialog.h"
#include "EditorFileCommands.h"
#include "ErrDisplay.h"
#include "IBrowse3dSetup.h"
#include "ICrossTabWindow.h"
#include "IExportWizard.h"
#include "IPageWizard.h"
#include "SQLStmtRunner.h"
#include "ShellUtilities.h"
#include "StatementCodeText.h"
#include "frmDocument.h"
#include <ombODBC400/odbcstmt.h>
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <exception>

namespace {

const QString &NoStatementText = ScriptStatements::noStatementDescription();

QString describe(const std::exception &e)
{
    if (auto *o = dynamic_cast<const OmbError *>(&e))
        return o->description();
    return QString::fromUtf8(e.what());
}

QString odbcErrorText(odbcstmt &stmt)
{
    const QString text = stmt.ErrorDescription();
    return text.isEmpty() ? QStringLiteral("The statement could not be prepared (error %1).").arg(stmt.VBerr()) : text;
}

} // namespace

frmDocumentStatementCommands::frmDocumentStatementCommands(frmDocument &editor)
    : QObject(&editor)
    , m_editor(editor)
{
    const struct
    {
        const char *name;
        void (frmDocumentStatementCommands::*handler)();
    } items[] = {
        { "mnuStatementWrapVB", &frmDocumentStatementCommands::mnuStatementWrapVB_Click },
        { "mnuStatementClass", &frmDocumentStatementCommands::mnuStatementClass_Click },
        { "mnuStatementCreateADO", &frmDocumentStatementCommands::mnuStatementCreateADO_Click },
        { "mnuStatmentExportXML", &frmDocumentStatementCommands::mnuStatmentExportXML_Click },
        { "mnuStatementExportWizard", &frmDocumentStatementCommands::mnuStatementExportWizard_Click },
        { "mnuStatementCreateASP", &frmDocumentStatementCommands::mnuStatementCreateASP_Click },
        { "mnuStatement3DCreate", &frmDocumentStatementCommands::mnuStatement3DCreate_Click },
    };
    for (const auto &item : items) {
        if (QAction *a = editor.menuAction(QString::fromLatin1(item.name))) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [this, handler = item.handler] { (this->*handler)(); });
        }
    }
    if (QMenu *menu = editor.statementMenu())
        connect(menu, &QMenu::aboutToShow, this, &frmDocumentStatementCommands::refreshAvailability);
    refreshAvailability();
}

void frmDocumentStatementCommands::refreshAvailability()
{
    auto enable = [this](const char *name, bool on) {
        if (QAction *a = m_editor.menuAction(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    enable("mnuStatementExportWizard", Windows::available<IExportWizard>());
    enable("mnuStatementCreateASP", Windows::available<IPageWizard>());
    enable("mnuStatement3DCreate", Windows::available<IBrowse3dSetup>() && Windows::available<ICrossTabWindow>());
}

QString frmDocumentStatementCommands::StatementAsVBCode()
{
    // The statement F5 would run, as written: a script without ";" is that statement whole.
    const ScriptStatements::Pick p = m_editor.pickStatement();
    return p.ok() ? StatementCodeText::vbLines(p.written) : QString();
}

void frmDocumentStatementCommands::mnuStatementWrapVB_Click()
{
    const QString code = StatementAsVBCode();
    // No statement: the error window has said why, and an empty code window would say nothing.
    if (!code.isEmpty())
        CodeWindow::OpenCode(code, QStringLiteral("VB"));
    m_editor.editor()->setMarkedLine(-1);
}

void frmDocumentStatementCommands::mnuStatementClass_Click()
{
    // One scan gives both the Basic lines and the text that is prepared.
    const ScriptStatements::Pick p = m_editor.pickStatement();
    if (!p.ok())
        return;
    if (p.markLine >= 0)
        m_editor.editor()->setMarkedLine(p.markLine);
    const QString lines = StatementCodeText::vbLines(p.written);
    const QString &sql = p.sql;
    const std::shared_ptr<odbccon> connection = Session::instance().MainOdbcConnection();
    auto stmt = odbcstmt::create();
    // A statement that does not prepare has no columns to describe: say so
    // instead of handing over an empty class.
    if (!connection || !stmt->Make(connection) || !stmt->Prep(sql)) {
        const QString why = connection ? odbcErrorText(*stmt) : QStringLiteral("Not connected.");
        stmt->Kill();
        ErrDisplay::ErrDisp(QStringLiteral("Statement Prepare"), why, QString(), QString());
        return;
    }
    QList<StatementCodeText::Column> columns;
    for (int c = 1; c <= stmt->Ncols(); ++c)
        columns.append({ stmt->ColName(c), stmt->ColTypeAdo(c) });
    stmt->Kill();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(StatementCodeText::classText(columns, lines));
}

void frmDocumentStatementCommands::mnuStatementCreateADO_Click()
{
    const AdoConnectionPtr connection = Session::instance().MainConnection();
    const QString sql = m_editor.GetSqlStmt();
    if (sql.isEmpty())
        return;
    auto command = AdoCommand::create();
    try {
        command->setActiveConnection(connection);
        command->setCommandText(sql);
        command->Parameters().Refresh();
    } catch (const std::exception &e) {
        m_editor.editor()->setMarkedLine(-1);
        if (connection && connection->Errors().Count() > 0) {
            const AdoError &first = connection->Errors().Item(0);
            ErrDisplay::ErrDisp(QStringLiteral("Statement Prepare"), first.Description(), first.SQLState(),
                QVariant(qint64(first.NativeError())));
        } else {
            ErrDisplay::ErrDisp(QStringLiteral("Statement Prepare"), QString::fromUtf8(e.what()), QString(), QString());
        }
        return;
    }
    AdoParameters &parameters = command->Parameters();
    if (parameters.Count() == 0) {
        m_editor.editor()->setMarkedLine(-1);
        return;
    }
    QList<StatementCodeText::Parameter> list;
    for (int i = 0; i < parameters.Count(); ++i) {
        const AdoParameter &p = parameters.Item(i);
        list.append({ p.Type(), p.Direction(), p.Size(), p.NumericScale(), p.Precision(), p.Attributes() });
    }
    // Quotes doubled, so the Basic literals hold the statement as it is; a
    // doubled quote has no blank in it, so the wrapping never cuts one apart.
    QString quoted = sql;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    CodeWindow::OpenCode(StatementCodeText::adoParameterCode(WrapStatementForVB(quoted), list), QStringLiteral("VB"));
    m_editor.editor()->setMarkedLine(-1);
}

void frmDocumentStatementCommands::mnuStatmentExportXML_Click()
{
    const QString sql = m_editor.GetSqlStmt();
    if (sql.isEmpty())
        return;
    // The file is written from what the statement returns, so only statements
    // that return rows run here: an UPDATE is not run behind a save dialog.
    const qint32 kind = SQLStmtRunner::kindForKey(SQLStmtRunner::statementKey(sql));
    if (kind != SQLStmtRunner::KindQuery && kind != SQLStmtRunner::KindCall) {
        ErrDisplay::ErrDisp(QStringLiteral("User Error"),
            QStringLiteral("Statement must be a procedure or SQL select statement to output an XML Recordset"),
            QString(), QString());
        return;
    }
    CommonDialog &dlg = EditorFileCommands::commonDialog();
    dlg.DialogTitle = QStringLiteral("Save As");
    dlg.CancelError = false;
    dlg.Filter = QStringLiteral("XML Files (*.XML)|*.XML");
    dlg.FileName.clear();
    dlg.ShowSave();
    const QString target = dlg.FileName;
    if (target.isEmpty())
        return;
    // The result goes into a new file beside the target, which replaces the
    // target only once it is complete: a failing statement or a full disk
    // leaves the old file.
    SafeFileWriter writer(target);
    try {
        auto command = AdoCommand::create();
        command->setActiveConnection(Session::instance().MainConnection());
        command->setCommandText(sql);
        auto rs = AdoRecordset::create();
        rs->setCursorLocation(adUseClient);
        rs->setCacheSize(1000);
        rs->Open(command);
        rs->setActiveConnection(nullptr);
        // Into the writer's own temporary, never by its name: a name let go
        // and written again would follow whatever link was put there meanwhile.
        rs->Save(writer);
        rs->Close();
        if (!writer.commit())
            throw std::runtime_error(writer.errorString().toStdString());
    } catch (const std::exception &e) {
        writer.cancel();
        m_editor.editor()->setMarkedLine(-1);
        ErrDisplay::ErrDisp(QStringLiteral("Output XML Recordset"), describe(e), QString(), QString());
        return;
    }
    m_editor.editor()->setMarkedLine(-1);
}

void frmDocumentStatementCommands::mnuStatementExportWizard_Click()
{
    const QString sql = m_editor.GetSqlStmt();
    if (sql.isEmpty()) {
        ErrDisplay::ErrDisp(QStringLiteral("No Statement"), NoStatementText, QString(), QString());
        return;
    }
    const std::shared_ptr<SQLStmtRunner> runner = m_editor.startRunner();
    runner->ExportStatement(sql, Session::instance().MainConnection());
    m_editor.editor()->setMarkedLine(-1);
}

void frmDocumentStatementCommands::mnuStatementCreateASP_Click()
{
    const std::shared_ptr<SQLStmtRunner> runner = m_editor.startRunner();
    runner->MakeAspPage(m_editor.GetSqlStmt(), Session::instance().MainConnection());
    m_editor.editor()->setMarkedLine(-1);
}

void frmDocumentStatementCommands::mnuStatement3DCreate_Click()
{
    const std::shared_ptr<SQLStmtRunner> runner = m_editor.startRunner();
    runner->Run3dBrowse(m_editor.GetSqlStmt(), Session::instance().MainConnection());
    m_editor.editor()->setMarkedLine(-1);
}
