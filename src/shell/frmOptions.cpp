/*
 * Shows the program's options in three tabs, database, query diagram and data window colours, and
 * hands the user's choices back as one OptionsResult. The constructor builds and lays out the
 * widgets, sets defaults, then calls loadValues, which overwrites them from the session options
 * and the startup settings. OK checks the stored procedure library, brings the isolation buttons
 * in line with the autocommit box, emits optionsAccepted with the snapshot result() builds from
 * the widgets, and closes. The dialog writes no settings itself, so applying them is left to
 * whoever receives the signal.
 */
#include "frmOptions.h"

#include "ColorPicker.h"
#include "ErrDisplay.h"
#include "HostNames.h"
#include "SharedMenus.h"
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer with its own type, so a widget can be made,
// named and kept in a typed member in one expression.
template <typename T> T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A new colour picker without a parent; the layout it is added to gives it one.
ColorPicker *picker(const char *name)
{
    return named(new ColorPicker, name);
}

} // namespace

// A style's position in this list is the number kept in GridLinesStyle and GridLinesFixedStyle and
// returned by result(); loadValues bounds its check by the 14 entries here, so adding or
// reordering entries changes what stored numbers mean.
QStringList frmOptions::lineStyles()
{
    return { QStringLiteral("No Lines"), QStringLiteral("Flat"), QStringLiteral("Inset"), QStringLiteral("Raised"),
        QStringLiteral("Flat Between Rows Only"), QStringLiteral("Inset Between Rows Only"),
        QStringLiteral("Raised Betweeb Rows Only"), QStringLiteral("Inset, Every Other Row"),
        QStringLiteral("Flat, Between Cols Only"), QStringLiteral("Inset, Between Cols Only"),
        QStringLiteral("Raised, Between Cols Only"), QStringLiteral("Inset, Every Other Col"),
        QStringLiteral("Explorer Style"), QStringLiteral("Excell Style") };
}

frmOptions::frmOptions(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    m_tabs = named(new QTabWidget, "SSTab1");
    auto *ok = named(new QPushButton(tr("&OK")), "Command1");
    auto *cancel = named(new QPushButton(tr("&Cancel")), "Command2");
    setObjectName(QStringLiteral("frmOptions"));

    // Database Options
    auto *db = new QWidget;
    m_procedureLibrary = named(new QLineEdit(QStringLiteral("KESTLIB")), "ProcedureLibrary");
    auto *jobInfo = named(new QLineEdit, "Text2");
    auto *qaqqini = named(new QGroupBox(tr("QAQQINI Options")), "Frame3");
    m_usePrivate = named(new QCheckBox(tr("Use Private Copy")), "cbUsePrivateQAQQINI");
    m_messageDebug = named(new QCheckBox(tr("Message Debug")), "cbQAQQINIMessageDebug");
    m_forceJoinOrder = named(new QCheckBox(tr("Force Join Order")), "cbQAQQINIForceJoinOrder");
    m_opStatLim = named(new QComboBox, "cbOpStatLim");
    auto *optStatLimText = named(new QLineEdit(QStringLiteral("10")), "OptStatLimText");
    auto *openCursorLim = named(new QLineEdit(QStringLiteral("*")), "Text3");
    auto *closeCount = named(new QLineEdit(QStringLiteral("*")), "Text6");
    auto *isolation = named(new QGroupBox(tr("Isolation Level")), "Frame1");
    // The order matters: result() maps button i to codes[i], and loadValues checks button 0 for
    // "AC", 1 for "CS", 2 for "RS" and 3 for "RR".
    const char *isoCaptions[] = { "*None", "*CS Cursor Stability", "*RS - Read Stability", "*RR Repatable Read" };
    for (int i = 0; i < 4; ++i) {
        m_isolation[i] = new QRadioButton(tr(isoCaptions[i]));
        m_isolation[i]->setObjectName(QStringLiteral("rbIsolationLevel_%1").arg(i));
    }
    m_autoCommit = named(new QCheckBox(tr("Use Autocommit?")), "cbAutoCommit");
    m_queryTimeLimit = named(new QLineEdit(QStringLiteral("*Nomax")), "txtQueryTimeLimit");
    auto *procOptions = named(new QGroupBox(tr("Procedure Testing Options")), "Frame4");
    m_optParmsReturn = named(new QRadioButton(tr("Return Procedure Parameters")), "optParmsReturn");
    m_optProcResultSet = named(new QRadioButton(tr("Return Result Set")), "optProcResultSet");

    auto *dbForm = new QFormLayout;
    dbForm->addRow(tr("Stored Procedures Library"), m_procedureLibrary);
    dbForm->addRow(tr("AS/400 Job Information"), jobInfo);
    auto *qForm = new QFormLayout(qaqqini);
    qForm->addRow(m_usePrivate);
    qForm->addRow(m_messageDebug);
    qForm->addRow(m_forceJoinOrder);
    auto *statRow = new QHBoxLayout;
    statRow->addWidget(m_opStatLim);
    statRow->addWidget(optStatLimText);
    qForm->addRow(tr("Optimize Statistic Limitation"), statRow);
    qForm->addRow(tr("Open Cursor Lim"), openCursorLim);
    qForm->addRow(tr("Close Count"), closeCount);
    auto *isoLayout = new QVBoxLayout(isolation);
    // The four buttons share the group box as parent, which makes them mutually exclusive; the
    // autocommit check box sits with them but is independent.
    for (auto *rb : m_isolation)
        isoLayout->addWidget(rb);
    isoLayout->addWidget(m_autoCommit);
    auto *procLayout = new QVBoxLayout(procOptions);
    procLayout->addWidget(m_optParmsReturn);
    procLayout->addWidget(m_optProcResultSet);
    auto *dbLayout = new QGridLayout(db);
    // Row 0 holds the library and job fields across both columns, the query-options box fills rows
    // 1 and 2 on the left, isolation and the time limit stack on the right, and procedure testing
    // spans row 3.
    dbLayout->addLayout(dbForm, 0, 0, 1, 2);
    dbLayout->addWidget(qaqqini, 1, 0, 2, 1);
    dbLayout->addWidget(isolation, 1, 1);
    auto *limitForm = new QFormLayout;
    limitForm->addRow(tr("Query Time Limit"), m_queryTimeLimit);
    dbLayout->addLayout(limitForm, 2, 1);
    dbLayout->addWidget(procOptions, 3, 0, 1, 2);

    // Diagram Options
    auto *diagram = new QWidget;
    auto *colours = named(new QGroupBox(tr("Query Diagram Colors")), "Frame7");
    m_tableFill = picker("cbTableFill");
    m_tableFont = picker("cbTableFont");
    m_pfFill = picker("cbPFFill");
    m_pfFont = picker("cbPFFont");
    m_lfFill = picker("cbLFFill");
    m_lfFont = picker("cbLFFont");
    m_joinFill = picker("cbJoinFill");
    m_joinFont = picker("cbJoinFont");
    m_viewFill = picker("cbViewFill");
    m_viewFont = picker("cbViewFont");
    m_teFill = picker("cbTEFill");
    m_teFont = picker("cbTEFont");
    auto *cg = new QGridLayout(colours);
    cg->addWidget(new QLabel(tr("Fill Color")), 0, 1);
    cg->addWidget(new QLabel(tr("Text Color")), 0, 2);
    // Each row pairs a label with its fill and text pickers; rows start at 1 because row 0 holds
    // the column headings, so "Table" lands on row 1 and "Tbl Exp" on row 6.
    const struct
    {
        const char *label;
        ColorPicker *fill, *font;
    } rows[] = {
        { "Table", m_tableFill, m_tableFont },
        { "PF", m_pfFill, m_pfFont },
        { "LF", m_lfFill, m_lfFont },
        { "Join", m_joinFill, m_joinFont },
        { "View", m_viewFill, m_viewFont },
        { "Tbl Exp", m_teFill, m_teFont },
    };
    int r = 1;
    for (const auto &row : rows) {
        cg->addWidget(new QLabel(tr(row.label)), r, 0);
        cg->addWidget(row.fill, r, 1);
        cg->addWidget(row.font, r, 2);
        ++r;
    }
    auto *drawFk = named(new QCheckBox(tr("Draw FK Connections on Drop")), "Check3");
    auto *guess = named(new QCheckBox(tr("Guess relationships on drop?")), "Check4");
    auto *dropDepth = named(new QLineEdit(QStringLiteral("0")), "Text4");
    auto *progDepth = named(new QLineEdit(QStringLiteral("0")), "Text5");
    auto *legacy = named(new QGroupBox(tr("Legacy System Options")), "Frame2");
    auto *legacyLayout = new QFormLayout(legacy);
    legacyLayout->addRow(named(new QCheckBox(tr("Column/Data Type Matching")), "Check2"));
    legacyLayout->addRow(named(new QCheckBox(tr("Column in Logical in Source")), "Check5"));
    legacyLayout->addRow(named(new QCheckBox(tr("Column in Logical in Target")), "Check6"));
    m_skipChars = named(new QLineEdit(QStringLiteral("0")), "DiagramSkipChars");
    legacyLayout->addRow(tr("Skip Characters"), m_skipChars);
    auto *dl = new QGridLayout(diagram);
    dl->addWidget(colours, 0, 0, 4, 1);
    dl->addWidget(drawFk, 0, 1);
    dl->addWidget(guess, 1, 1);
    auto *depthForm = new QFormLayout;
    depthForm->addRow(tr("Drop Search Depth"), dropDepth);
    depthForm->addRow(tr("Prog Search Depth"), progDepth);
    dl->addLayout(depthForm, 2, 1);
    dl->addWidget(legacy, 3, 1);

    // Colors and Fonts
    auto *colors = new QWidget;
    auto *dataColours = named(new QGroupBox(tr("Data Window Colors")), "Frame6");
    m_detailFore = picker("cbDetailForeground");
    m_detailBackAlt = picker("cbDetailBackgroundAlt");
    m_detailBack = picker("cbDetailBackground");
    m_fixedFore = picker("cbFixedForeground");
    m_fixedBack = picker("cbFixedBackground");
    m_totalFore = picker("cboxTotalRowFore");
    m_totalBack = picker("cBoxTotalRowBack");
    auto *dg = new QGridLayout(dataColours);
    dg->addWidget(new QLabel(tr("Foreground")), 0, 1);
    dg->addWidget(new QLabel(tr("BackGround")), 0, 2);
    dg->addWidget(new QLabel(tr("Alternate")), 0, 3);
    dg->addWidget(new QLabel(tr("Details")), 1, 0);
    // Column 2, headed BackGround, holds the RowColor1 picker and column 3, headed Alternate,
    // holds RowColor2, matching how loadValues and result() pair them; the header and total rows
    // have no alternate.
    dg->addWidget(m_detailFore, 1, 1);
    dg->addWidget(m_detailBackAlt, 1, 2);
    dg->addWidget(m_detailBack, 1, 3);
    dg->addWidget(new QLabel(tr("Headers")), 2, 0);
    dg->addWidget(m_fixedFore, 2, 1);
    dg->addWidget(m_fixedBack, 2, 2);
    dg->addWidget(new QLabel(tr("GTotals")), 3, 0);
    dg->addWidget(m_totalFore, 3, 1);
    dg->addWidget(m_totalBack, 3, 2);
    auto *lineStylesBox = named(new QGroupBox(tr("Data Window Line Styles")), "Frame5");
    m_gridLines = named(new QComboBox, "cboxGridLines");
    m_gridLinesFixed = named(new QComboBox, "cboxGridLinesFixed");
    auto *lf = new QFormLayout(lineStylesBox);
    lf->addRow(tr("Grid Details"), m_gridLines);
    lf->addRow(tr("Grid Headers"), m_gridLinesFixed);
    m_reportToPdf = named(new QCheckBox(tr("Report to PDF?")), "chkReportToPdf");
    auto *cl = new QVBoxLayout(colors);
    cl->addWidget(dataColours);
    cl->addWidget(lineStylesBox);
    cl->addWidget(m_reportToPdf);
    cl->addStretch();

    m_tabs->addTab(db, tr("Database Options"));
    m_tabs->addTab(diagram, tr("Diagram Options"));
    m_tabs->addTab(colors, tr("Colors and Fonts"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &frmOptions::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setWindowTitle(tr("Ombrix Options"));
    // The job-log programs' library, the host job and its query options exist
    // only on a host; the isolation level and the time limit act on every connection.
    for (QWidget *w : { static_cast<QWidget *>(m_procedureLibrary), dbForm->labelForField(m_procedureLibrary),
             static_cast<QWidget *>(jobInfo), dbForm->labelForField(jobInfo), static_cast<QWidget *>(qaqqini) })
        if (w)
            SharedMenus::requireHost(w);
    ok->setDefault(true);
    // loadValues runs after these and always replaces the isolation and autocommit state; the
    // procedure-testing choice stays on parameters unless the session asks for result sets.
    m_isolation[0]->setChecked(true);
    m_autoCommit->setChecked(true);
    m_optParmsReturn->setChecked(true);
    loadValues();
}

void frmOptions::loadValues()
{
    const SessionOptions &o = Session::instance().options();
    // The style lists are filled just before the stored positions are selected in them.
    m_gridLinesFixed->addItems(lineStyles());
    m_gridLines->addItems(lineStyles());
    // A stored position outside the list shows no selection rather than failing.
    m_gridLinesFixed->setCurrentIndex(
        o.GridLinesFixedStyle >= 0 && o.GridLinesFixedStyle < 14 ? o.GridLinesFixedStyle : -1);
    // Example: a stored 13 selects "Excell Style"; 14 or -1 leaves the box without a selection,
    // and result() then returns -1.
    m_gridLines->setCurrentIndex(o.GridLinesStyle >= 0 && o.GridLinesStyle < 14 ? o.GridLinesStyle : -1);
    m_procedureLibrary->setText(GetStartupSetting(QStringLiteral("ProcedureLibrary"), QStringLiteral("KESTLIB")));
    // Only true changes the procedure-testing buttons; false keeps the constructor's Return
    // Procedure Parameters.
    if (o.ProcReturnsResultSet)
        m_optProcResultSet->setChecked(true);
    m_opStatLim->addItems({ QStringLiteral("*NO"), QStringLiteral("*DEFAULT"), QStringLiteral("*PERCENT <i>"),
        QStringLiteral("*MAX NUMBER RECS <i>") });
    // Always starts at *DEFAULT; no stored value is read for this box.
    m_opStatLim->setCurrentIndex(1);
    // Each flag is on only when the stored text is exactly "True".
    m_usePrivate->setChecked(GetStartupSetting(QStringLiteral("PrivateQAQQINI"), false) == QLatin1String("True"));
    m_messageDebug->setChecked(
        GetStartupSetting(QStringLiteral("QAQQINIMessageDebug"), false) == QLatin1String("True"));
    m_forceJoinOrder->setChecked(
        GetStartupSetting(QStringLiteral("QAQQINIForceJoinOrder"), false) == QLatin1String("True"));
    const QString limit = GetStartupSetting(QStringLiteral("QueryTimeLimit"), 0);
    bool numeric = false;
    // Parsed as a number only to spot zero: "0" or "0.0" shows "*Nomax"; any other text, numeric
    // or not, is shown as stored.
    const double limitValue = limit.toDouble(&numeric);
    m_queryTimeLimit->setText(numeric && limitValue == 0 ? QStringLiteral("*Nomax") : limit);
    // Cleared first so that only a stored "AC" turns it back on. Example: an unrecognised level
    // leaves autocommit off with the constructor's *None checked, which result() reports as "CS".
    m_autoCommit->setChecked(false);
    const QString level = GetStartupSetting(QStringLiteral("IsolationLevel"), QStringLiteral("AC"));
    if (level == QLatin1String("AC")) {
        m_autoCommit->setChecked(true);
        m_isolation[0]->setChecked(true);
    } else if (level == QLatin1String("CS")) {
        m_isolation[1]->setChecked(true);
    } else if (level == QLatin1String("RS")) {
        m_isolation[2]->setChecked(true);
    } else if (level == QLatin1String("RR")) {
        m_isolation[3]->setChecked(true);
    }
    // Colours and flags come from the session's options, not from the startup settings read above.
    m_reportToPdf->setChecked(o.ReportToPdfFlag);
    m_skipChars->setText(QString::number(o.SkipCharCount));
    m_detailFore->setValue(o.DetailForeColor);
    m_detailBackAlt->setValue(o.RowColor1);
    m_detailBack->setValue(o.RowColor2);
    m_fixedFore->setValue(o.FixedForeColor);
    m_fixedBack->setValue(o.FixedBackColor);
    m_totalFore->setValue(o.TotalRowForeColor);
    m_totalBack->setValue(o.TotalRowBackColor);
    m_tableFill->setValue(o.DiagramTableFill);
    m_tableFont->setValue(o.DiagramTableFont);
    m_pfFill->setValue(o.DiagramPFFill);
    m_pfFont->setValue(o.DiagramPFFont);
    m_lfFill->setValue(o.DiagramLFFill);
    m_lfFont->setValue(o.DiagramLFFont);
    m_joinFill->setValue(o.DiagramJoinFill);
    m_joinFont->setValue(o.DiagramJoinFont);
    m_viewFill->setValue(o.DiagramViewFill);
    m_viewFont->setValue(o.DiagramViewFont);
    m_teFill->setValue(o.DiagramNTEFill);
    m_teFont->setValue(o.DiagramNTEFont);
}

OptionsResult frmOptions::result() const
{
    OptionsResult r;
    // With autocommit on, the level is "AC" whichever button is chosen.
    if (m_autoCommit->isChecked()) {
        r.isolationLevel = QStringLiteral("AC");
    } else {
        // Each checked button overwrites the level with its code; with exclusive buttons at most
        // one matches. *None maps to "AC", which the step below turns into "CS" since autocommit
        // is off.
        const char *codes[] = { "AC", "CS", "RS", "RR" };
        for (int i = 0; i < 4; ++i)
            if (m_isolation[i]->isChecked())
                r.isolationLevel = QString::fromLatin1(codes[i]);
        // Autocommit cleared with *None chosen means commitment control at cursor stability.
        if (r.isolationLevel == QLatin1String("AC"))
            r.isolationLevel = QStringLiteral("CS");
    }
    r.procReturnsResultSet = m_optProcResultSet->isChecked();
    r.procedureLibrary = m_procedureLibrary->text();
    r.skipChars = m_skipChars->text();
    r.rowColor1 = m_detailBackAlt->value();
    r.rowColor2 = m_detailBack->value();
    // Either may be -1 when loadValues found a stored style outside the list and nothing was
    // chosen since.
    r.gridLines = m_gridLines->currentIndex();
    r.gridLinesFixed = m_gridLinesFixed->currentIndex();
    r.reportToPdf = m_reportToPdf->isChecked();
    r.usePrivateQAQQINI = m_usePrivate->isChecked();
    r.messageDebug = m_messageDebug->isChecked();
    r.forceJoinOrder = m_forceJoinOrder->isChecked();
    // Passed as typed, "*Nomax" included; turning it into seconds is left to the receiver.
    r.queryTimeLimit = m_queryTimeLimit->text();
    r.detailFore = m_detailFore->value();
    r.fixedFore = m_fixedFore->value();
    r.fixedBack = m_fixedBack->value();
    r.totalRowFore = m_totalFore->value();
    r.totalRowBack = m_totalBack->value();
    r.tableFill = m_tableFill->value();
    r.tableFont = m_tableFont->value();
    r.pfFill = m_pfFill->value();
    r.pfFont = m_pfFont->value();
    r.lfFill = m_lfFill->value();
    r.lfFont = m_lfFont->value();
    r.joinFill = m_joinFill->value();
    r.joinFont = m_joinFont->value();
    r.viewFill = m_viewFill->value();
    r.viewFont = m_viewFont->value();
    r.nteFill = m_teFill->value();
    r.nteFont = m_teFont->value();
    return r;
}

void frmOptions::okClicked()
{
    // The library goes into every call of the job-log programs: a name the host
    // refuses would fail each of them later, far from where it was typed.
    // Without a host the box is disabled: what it holds is kept as it was stored,
    // and the user could not mend it here.
    QString error;
    // isEnabledTo judges the box and its parents below the dialog, so a box disabled by
    // requireHost, directly or through its frame, skips the check.
    const QString library = m_procedureLibrary->isEnabledTo(this)
        ? HostNames::checked(m_procedureLibrary->text(), tr("Stored Procedures Library"), &error)
        : m_procedureLibrary->text();
    // An empty result means the name was refused and error holds the reason; the user is taken to
    // the box on the first tab with its text selected, and the dialog stays open.
    if (library.isEmpty() && m_procedureLibrary->isEnabledTo(this)) {
        m_tabs->setCurrentIndex(0);
        m_procedureLibrary->setFocus();
        m_procedureLibrary->selectAll();
        ErrDisplay::ErrDisp(QStringLiteral("Input Error"), error, QString(), QString());
        return;
    }
    // The box takes what checked returned, so the result carries that form of the name.
    m_procedureLibrary->setText(library);
    // Brings the buttons in line with result(): autocommit shows *None, and commitment control
    // with *None shows cursor stability, so the dialog closes showing the level it reports.
    if (m_autoCommit->isChecked())
        m_isolation[0]->setChecked(true);
    else if (m_isolation[0]->isChecked())
        m_isolation[1]->setChecked(true);
    // The signal fires while the dialog is still open, before accept() ends its exec loop.
    emit optionsAccepted(result());
    accept();
}
