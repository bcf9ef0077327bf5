#pragma once
#include "IParameterDialog.h"
#include "SharedMenus.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>

#include <QDialog>
#include <QList>
#include <QVariant>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// The window in which the user gives values to a statement's parameter markers:
// one line per parameter (number, ADO type, nullability, length, scale and the
// value to bind), seven lines at a time with a scroll bar. Bind checks and
// converts every value by its ADO type and hands them over in the bound-values
// recordset (fields ParmNum, Name, Type, TextType, NumericScale, Precision,
// Size, Value, ReturnVal); "#NULL#" binds a database NULL. The last bound values
// are offered again when the parameters match.
//
// Closing the window, like a confirmed Cancel, ends the run: both raise
// ParametersCanceled, so the run's starter is never left waiting.
class fBindParms : public QDialog, public IParameterDialog, public ChildMenus
{
    Q_OBJECT
public:
    static constexpr int Lines = 7;

    explicit fBindParms(QWidget *parent = nullptr);
    ~fBindParms() override;

    // --- public fields
    std::shared_ptr<SQLStmtRunner> Caller;
    bool IAmACall = false;
    bool Rent = false;
    QVariant ParmsLoaded;
    bool IAMDone = false;

    void RePaintME();
    void ParmsSetup(const AdoCommandPtr &cmd) override;
    // An older set-up for procedure calls, with nr parameters of cmd.
    void ProcParmsSetup(const AdoCommandPtr &cmd, qint32 nr);

    // IParameterDialog
    void setHandlers(std::function<void(const AdoRecordsetPtr &rs)> bound, std::function<void()> canceled) override;
    void setCaller(const std::shared_ptr<SQLStmtRunner> &runner) override { Caller = runner; }
    void Show() override;
    QObject *qobject() override { return this; }

    // ChildMenus
    QList<QMenu *> menus() const override { return m_menus; }

    // The bound-values recordset and the lines' content, for the starter's checks.
    AdoRecordsetPtr parmSet() const { return m_parmSet; }
    int numParms() const { return m_numParms; }
    int topParm() const { return m_topParm; }
    QVariant gridValue(int row, int column) const { return m_parmGrid.value(row).value(column); }

    // Unloads the window however it is open (alone or as an MDI child).
    void Unload();

signals:
    void ParamertsBound(const AdoRecordsetPtr &rs);
    void ParametersCanceled();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void Command1_Click();
    void Command2_Click();
    void pS_Change(int value);
    void showLine(int line, int row, bool nullAsKeyword);
    void bindDataChanged(int line, const QString &text);
    void bindDataGotFocus(int line);
    void editCommand(int which);

    QLabel *m_label7;
    QList<QLineEdit *> m_parm;
    QList<QLineEdit *> m_dataType;
    QList<QLineEdit *> m_nullable;
    QList<QLineEdit *> m_length;
    QList<QLineEdit *> m_pScale;
    QList<QLineEdit *> m_bindData;
    QScrollBar *m_pS;
    QPushButton *m_command1;
    QPushButton *m_command2;
    QList<QMenu *> m_menus;

    AdoRecordsetPtr m_parmSet;
    QList<QVariantList> m_parmGrid;
    qint32 m_numParms = 0;
    qint16 m_topParm = 0;
    qint16 m_lastLine = 0;
    bool m_filling = false;
    QMetaObject::Connection m_boundHandler;
    QMetaObject::Connection m_canceledHandler;
};
