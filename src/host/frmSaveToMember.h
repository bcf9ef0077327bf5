#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Save to Member": asks for the library, the source physical file and the member
// a text goes into, and whether a member with records may be overwritten. The
// caller fills the boxes, runs exec() and reads the result after Accepted.
//
// OK refuses names the host would not take (the dialog stays open), then
// remembers the three names for the next use in any window.
class frmSaveToMember : public QDialog
{
    Q_OBJECT
public:
    explicit frmSaveToMember(QWidget *parent = nullptr);

    void setLibrary(const QString &text);
    void setFileName(const QString &text);
    void setMember(const QString &text);
    void setInfo(const QString &text);

    // The names as typed.
    QString library() const;
    QString fileName() const;
    QString member() const;
    bool overwrite() const;
    QString info() const;

    // Tests answer the dialog instead of a user: called with the filled dialog,
    // it sets the boxes and returns true for OK (run through the dialog's own OK,
    // so its checks apply) or false to cancel.
    using Responder = std::function<bool(frmSaveToMember &dialog)>;
    static void setResponder(Responder responder);

    int exec() override;

    QLineEdit *txtLib() const { return m_txtLib; }
    QLineEdit *txtFile() const { return m_txtFile; }
    QLineEdit *txtMbr() const { return m_txtMbr; }
    QCheckBox *cbOverwrite() const { return m_cbOverwrite; }

    // What OK checked last; empty when the names were valid.
    QString lastRefusal() const { return m_refusal; }
    // The OK button's work; false (with a message) when a name is refused.
    bool confirm();

private:
    QLineEdit *m_txtLib;
    QLineEdit *m_txtFile;
    QLineEdit *m_txtMbr;
    QCheckBox *m_cbOverwrite;
    QLabel *m_label4;
    QPushButton *m_cmdOk;
    QPushButton *m_cmdCancel;
    QString m_refusal;
    bool m_quiet = false;
};
