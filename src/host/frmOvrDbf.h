#pragma once
#include <QWidget>

class QComboBox;
class QPushButton;

// "Override Database File": the user picks a library, one of its physical files
// and a member, and OK overrides the file to that member for the job of the
// main connection (OVRDBF ... OVRSCOPE(*JOB)), so that later statements on the
// file read and write that member. The lists come from the catalog model.
class frmOvrDbf : public QWidget
{
    Q_OBJECT
public:
    explicit frmOvrDbf(QWidget *parent = nullptr);

    // Fills the library list from the catalog and preselects the first library,
    // file and "*FIRST".
    void load();
    void addLibrary();
    // Sends the override; false when nothing was sent or the host refused it
    // (the user was told), true when the override is in force.
    bool confirm();

    // The CL command for the choice; empty when a name breaks the host's rules.
    static QString overrideCommand(const QString &library, const QString &file, const QString &member);

    QComboBox *ovLib() const { return m_ovLib; }
    QComboBox *ovTables() const { return m_ovTables; }
    QComboBox *ovMembers() const { return m_ovMembers; }

signals:
    void closeRequested();

private:
    void fillTables();
    void fillMembers();
    void requestClose();

    QComboBox *m_ovLib;
    QPushButton *m_cmdAddLib;
    QComboBox *m_ovTables;
    QComboBox *m_ovMembers;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    bool m_filling = false;
};
