#pragma once
#include <QDialog>
#include <QString>

class ColorPicker;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// What the options dialog's OK hands over to be applied to the running program
// and stored. Values the user typed are kept as typed; applying converts them.
struct OptionsResult
{
    QString isolationLevel; // "AC", "CS", "RS", "RR", or empty when no level was chosen
    bool procReturnsResultSet = false;
    QString procedureLibrary;
    QString skipChars;
    quint32 rowColor1 = 0, rowColor2 = 0;
    int gridLines = 0, gridLinesFixed = 0;
    bool reportToPdf = false;
    bool usePrivateQAQQINI = false;
    bool messageDebug = false;
    bool forceJoinOrder = false;
    QString queryTimeLimit;
    quint32 detailFore = 0, fixedFore = 0, fixedBack = 0, totalRowFore = 0, totalRowBack = 0;
    quint32 tableFill = 0, tableFont = 0, pfFill = 0, pfFont = 0, lfFill = 0, lfFont = 0;
    quint32 joinFill = 0, joinFont = 0, viewFill = 0, viewFont = 0, nteFill = 0, nteFont = 0;
};

// The options dialog: isolation, query time limit, host query options, job-log
// library, procedure test mode, grid colours and line styles, diagram colours.
class frmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);
    OptionsResult result() const;
    static QStringList lineStyles();

signals:
    // OK: the caller applies and stores the values; the dialog then closes.
    void optionsAccepted(const OptionsResult &result);

private:
    void loadValues();
    void okClicked();

    QTabWidget *m_tabs;
    QLineEdit *m_procedureLibrary;
    QCheckBox *m_usePrivate, *m_messageDebug, *m_forceJoinOrder, *m_autoCommit, *m_reportToPdf;
    QComboBox *m_opStatLim, *m_gridLines, *m_gridLinesFixed;
    QRadioButton *m_isolation[4];
    QLineEdit *m_queryTimeLimit, *m_skipChars;
    QRadioButton *m_optParmsReturn, *m_optProcResultSet;
    ColorPicker *m_tableFill, *m_tableFont, *m_pfFill, *m_pfFont, *m_lfFill, *m_lfFont;
    ColorPicker *m_joinFill, *m_joinFont, *m_viewFill, *m_viewFont, *m_teFill, *m_teFont;
    ColorPicker *m_detailFore, *m_detailBackAlt, *m_detailBack, *m_fixedFore, *m_fixedBack, *m_totalFore, *m_totalBack;
};
