#pragma once
#include "IGridReportSave.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
namespace omb {
class FlexGrid;
}

// "Save Ombrix GridReport": names a result window's report (class, subclass,
// description, prompt texts) and stores it in a grid report file, replacing a
// report of the same description after asking. The file is read again on OK,
// so that two dialogs open on one file each add their report; a file that
// cannot be read or written is reported and the dialog stays open.
//
// A window of its own, not a child of the frame: made with the frame as parent
// it is the frame's dialog (modeless), which the window manager keeps in front
// of the frame, and it opens centred over the result window.
class frmGridReportSave : public QWidget, public IGridReportSave
{
    Q_OBJECT
public:
    explicit frmGridReportSave(QWidget *parent = nullptr);
    ~frmGridReportSave() override;

    // --- IGridReportSave
    void Setup(const std::shared_ptr<ombGridReport> &report, const QString &fileName) override;
    void Show() override;
    QObject *qobject() override { return this; }

    QString txtFileName() const { return m_fileName; }
    void setTxtFileName(const QString &path) { m_fileName = path; }
    omb::FlexGrid *gridPrompts() const { return m_prompts; }

    // True when the report was written and the dialog closed.
    bool cmdOK_Click();
    void cmdCancel_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beforeEdit(int row, int col, bool *cancel);
    // Where on the screen the window the report is saved from lies; invalid
    // without a parent.
    QRect ownerRect() const;

    std::shared_ptr<ombGridReport> m_report;
    QString m_fileName;
    QLineEdit *m_class;
    QLineEdit *m_subClass;
    QLineEdit *m_description;
    omb::FlexGrid *m_prompts;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    // The class box took the focus by a click that has not ended yet.
    bool m_classClicked = false;
};
