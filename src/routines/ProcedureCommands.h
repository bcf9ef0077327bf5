#pragma once

#include <QObject>
#include <QString>

#include <memory>

class SQLStmtRunner;
class frmProcedureEditor;

// The routine editor's Procedure menu: retrieving a routine's code or
// declaration into the editor, compiling the editor text with the harvest of
// the generated C source, dropping the selected routine, the test run through a
// statement runner and the Java and VB call code.
class ProcedureCommands : public QObject
{
    Q_OBJECT
public:
    explicit ProcedureCommands(frmProcedureEditor *editor);
    ~ProcedureCommands() override;

    void RetrieveCode();
    void RetrieveDefinition();
    void CompileProcedure();
    // The compile through a QTEMP source member and RUNSQLSTM; no menu item calls it.
    void CompileViaRunSqlStm();
    void Drop();
    void Test();
    void MakeJavaCall();
    void MakeVBCall();

    // The runner of the test in progress; null when none runs.
    SQLStmtRunner *runner() const { return m_procR.get(); }

private:
    void putText(const QString &text);
    void inputError(const QString &message);
    void makeCall(bool java);
    void releaseRunner();

    frmProcedureEditor *m_editor;
    std::shared_ptr<SQLStmtRunner> m_procR;
};
