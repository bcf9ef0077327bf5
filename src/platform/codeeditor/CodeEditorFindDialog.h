/*
 * Declares the find and replace dialog. It is bound to one CodeEditor, which is also its parent
 * and which it calls for every search. Its public findNext, replaceOne and replaceAll are the
 * slots its buttons drive.
 */
#pragma once

#include <QDialog>

class CodeEditor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The modeless find and replace window of a code editor.
class CodeEditorFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CodeEditorFindDialog(CodeEditor *editor);

    void setReplaceMode(bool on);
    bool replaceMode() const { return m_replaceMode; }
    void setFindText(const QString &text);
    QString statusText() const;

    void findNext();
    void replaceOne();
    void replaceAll();

private:
    // The parent editor. As a Qt child, the dialog is deleted with it.
    CodeEditor *m_editor;
    bool m_replaceMode = false;
    QLineEdit *m_txtFind;
    QLineEdit *m_txtReplace;
    QLabel *m_lblReplace;
    QCheckBox *m_chkMatchCase;
    QCheckBox *m_chkWholeWord;
    QCheckBox *m_chkRegExp;
    QCheckBox *m_chkBackwards;
    QPushButton *m_cmdFindNext;
    QPushButton *m_cmdReplace;
    QPushButton *m_cmdReplaceAll;
    QPushButton *m_cmdClose;
    QLabel *m_lblStatus;
};
