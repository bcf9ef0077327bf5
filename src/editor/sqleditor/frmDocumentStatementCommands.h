#pragma once
#include <QObject>
#include <QString>

class frmDocument;

// The SQL editor's Statement-menu commands that turn the statement at the
// cursor into code or hand it on: Basic lines, a class text on the clipboard,
// ADO parameter declarations, the result as an XML recordset file, and the
// export wizard, the page wizard and the cross-tab through a statement runner
// (each enabled exactly while its window is registered).
class frmDocumentStatementCommands : public QObject
{
    Q_OBJECT
public:
    explicit frmDocumentStatementCommands(frmDocument &editor);

    // The statement at the cursor as Basic lines, or "" after saying why there is none.
    QString StatementAsVBCode();
    void mnuStatementWrapVB_Click();
    void mnuStatementClass_Click();
    void mnuStatementCreateADO_Click();
    void mnuStatmentExportXML_Click();
    void mnuStatementExportWizard_Click();
    void mnuStatementCreateASP_Click();
    void mnuStatement3DCreate_Click();

    // Enables the hand-offs whose windows are registered now.
    void refreshAvailability();

private:
    frmDocument &m_editor;
};
