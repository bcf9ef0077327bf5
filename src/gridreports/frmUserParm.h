#pragma once
#include <QStringList>
#include <QWidget>

#include <memory>

class ombGridReport;
class QLabel;
class QPushButton;
namespace omb {
class FlexGrid;
}

// "This GridReport Requires the Following Parameters": one row per prompt of a
// report (number, description, value). Every value is checked with its
// prompt's own test as it is typed and again on "&OK", which stores the values
// in the prompts and confirms. A list prompt offers its value list, a
// list-from-database prompt the first column of its statement's rows; the
// "value" kinds take typed text as well.
class frmUserParm : public QWidget
{
    Q_OBJECT
public:
    explicit frmUserParm(QWidget *parent = nullptr);
    ~frmUserParm() override;

    void Setup(const std::shared_ptr<ombGridReport> &report);
    bool ParmsOK() const { return m_parmsOK; }
    omb::FlexGrid *pGrid() const { return m_grid; }

    void cmdOK_Click();
    void cmdCancel_Click();

    // The choices a prompt of the given row offers ("a|b" only these, "|a|b"
    // these or typed text, empty for free text).
    QString choiceList(int row) const;

    // Shows the dialog on the frame and waits, letting events run, until it is
    // hidden or gone; true when the user confirmed valid values. The dialog is
    // deleted afterwards.
    static bool ask(const std::shared_ptr<ombGridReport> &report);

signals:
    void finished();

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel, QString *text);
    QStringList dbChoices(const QString &sql) const;

    std::shared_ptr<ombGridReport> m_report;
    bool m_parmsOK = false;
    QStringList m_choices;
    QLabel *m_label;
    omb::FlexGrid *m_grid;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
