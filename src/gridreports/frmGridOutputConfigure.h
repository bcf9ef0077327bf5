#pragma once
#include <QDialog>
#include <QPointer>

#include <optional>

class PrintPreview;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Configure Printing": how a result grid is printed (title, the statement
// above the grid, a page break after it, page numbers, paper, margins,
// orientation). "&Go!" sets up the preview's print document and starts it; the
// caller then renders the grid into it and ends it. "&Cancel", Esc and the
// close box alike leave DCan true and start nothing.
class frmGridOutputConfigure : public QDialog
{
    Q_OBJECT
public:
    explicit frmGridOutputConfigure(QWidget *parent = nullptr);
    ~frmGridOutputConfigure() override;

    void FormSetup(PrintPreview *preview, const QString &inSQL, bool cncl);
    bool DCan() const { return m_dcan; }
    // The route list's position; it stands on 0, "Screen".
    int route() const;

    void cmdGo_Click();
    void cmdCancel_Click();

    // A margin text in inches as twips; nothing when it is not a number of inches from 0 up.
    static std::optional<double> marginTwips(const QString &text);

protected:
    void reject() override;

private:
    QPointer<PrintPreview> m_preview;
    QString m_sql;
    bool m_dcan = false;

    QLineEdit *m_title;
    QCheckBox *m_includeSql;
    QCheckBox *m_pageBreak;
    QCheckBox *m_numberPages;
    QComboBox *m_paper;
    QLineEdit *m_marginTop;
    QLineEdit *m_marginLeft;
    QLineEdit *m_marginRight;
    QLineEdit *m_marginBottom;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QComboBox *m_route;
    QPushButton *m_go;
    QPushButton *m_cancel;
};
