/*
 * Builds the "Configure Printing" dialog and, on "&Go!", turns its choices into page settings on
 * the preview's print document and starts that document. FormSetup has to run first: it hands over
 * the preview, the statement text and the starting value of DCan. All four margins are checked and
 * converted to twips before anything else; one bad margin stops the run with a warning and leaves
 * that box focused and selected. After the dialog closes the caller reads DCan(), which "&Go!"
 * sets false once the document is started and which Cancel, Esc, the close box or a missing
 * preview set true.
 */
#include "frmGridOutputConfigure.h"

#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ReportRoute.h"
#include <ombRuntime/UserPrompt.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

frmGridOutputConfigure::frmGridOutputConfigure(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    m_title = new QLineEdit(this);
    m_includeSql = new QCheckBox(QStringLiteral("Include SQL Statement"), this);
    m_pageBreak = new QCheckBox(QStringLiteral("Page Break after Statement"), this);
    m_numberPages = new QCheckBox(QStringLiteral("Number Pages"), this);
    m_paper = new QComboBox(this);
    // Each margin starts at half an inch, which marginTwips turns into 720 twips.
    m_marginTop = new QLineEdit(QStringLiteral(".5"), this);
    m_marginLeft = new QLineEdit(QStringLiteral(".5"), this);
    m_marginRight = new QLineEdit(QStringLiteral(".5"), this);
    m_marginBottom = new QLineEdit(QStringLiteral(".5"), this);
    auto *orientation = new QGroupBox(QStringLiteral("Orentation"), this);
    m_portrait = new QRadioButton(QStringLiteral("Portrait"), orientation);
    m_landscape = new QRadioButton(QStringLiteral("Landscape"), orientation);
    m_route = new QComboBox(this);
    m_go = new QPushButton(QStringLiteral("&Go!"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);

    setObjectName(QStringLiteral("frmGridOutputConfigure"));
    m_title->setObjectName(QStringLiteral("txtTitle"));
    m_includeSql->setObjectName(QStringLiteral("cbIncludeSQL"));
    m_pageBreak->setObjectName(QStringLiteral("cbPageBreak"));
    m_numberPages->setObjectName(QStringLiteral("cbNumberPages"));
    m_paper->setObjectName(QStringLiteral("Combo1"));
    m_marginTop->setObjectName(QStringLiteral("txtMarginTop"));
    m_marginLeft->setObjectName(QStringLiteral("txtMarginLeft"));
    m_marginRight->setObjectName(QStringLiteral("txtMarginRight"));
    m_marginBottom->setObjectName(QStringLiteral("txtMarginBottom"));
    m_portrait->setObjectName(QStringLiteral("optPortrait"));
    m_landscape->setObjectName(QStringLiteral("optLandscape"));
    m_route->setObjectName(QStringLiteral("Combo2"));
    m_go->setObjectName(QStringLiteral("cmdGo"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    setWindowTitle(QStringLiteral("Configure Printing"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Title"), m_title);
    form->addRow(QString(), m_includeSql);
    form->addRow(QString(), m_pageBreak);
    form->addRow(QString(), m_numberPages);
    form->addRow(QStringLiteral("Paper Size"), m_paper);
    auto *margins = new QGridLayout;
    margins->addWidget(new QLabel(QStringLiteral("Margins: Top"), this), 0, 0);
    margins->addWidget(m_marginTop, 0, 1);
    margins->addWidget(new QLabel(QStringLiteral("Left"), this), 0, 2);
    margins->addWidget(m_marginLeft, 0, 3);
    margins->addWidget(new QLabel(QStringLiteral("Right"), this), 1, 2);
    margins->addWidget(m_marginRight, 1, 3);
    margins->addWidget(new QLabel(QStringLiteral("Bottom"), this), 1, 0);
    margins->addWidget(m_marginBottom, 1, 1);
    auto *orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    auto *route = new QFormLayout;
    route->addRow(QStringLiteral("Route To:"), m_route);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_go);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(margins);
    layout->addWidget(orientation);
    layout->addLayout(route);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(m_portrait, m_landscape);

    connect(m_go, &QPushButton::clicked, this, &frmGridOutputConfigure::cmdGo_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmGridOutputConfigure::cmdCancel_Click);

    m_paper->addItems({ QStringLiteral("8.5 X 11 (Letter)"), QStringLiteral("11 X 14 (Legal)") });
    m_paper->setCurrentIndex(0);
    // The shared report route is reset to None each time a dialog is built, before the route list
    // is filled.
    ReportRoute::setValue(ReportRoute::None);
    m_route->addItems({ QStringLiteral("Screen"), QStringLiteral("RTF File"), QStringLiteral("RTF Extended"),
        QStringLiteral("HTML File"), QStringLiteral("HTML Paged"), QStringLiteral("DHTML"),
        QStringLiteral("DHTML Paged"), QStringLiteral("DHTML Extended"), QStringLiteral("Printer") });
    // The list stays on "Screen", so route() reports 0.
    m_route->setCurrentIndex(0);
    // Output always goes to the preview.
    m_route->setEnabled(false);
    m_go->setDefault(true);
}

frmGridOutputConfigure::~frmGridOutputConfigure() = default;

// cncl becomes DCan's value until "&Go!" or a cancel changes it; the preview is held through a
// QPointer, so it reads as null if it is destroyed before "&Go!".
void frmGridOutputConfigure::FormSetup(PrintPreview *preview, const QString &inSQL, bool cncl)
{
    m_preview = preview;
    m_sql = inSQL;
    m_dcan = cncl;
}

int frmGridOutputConfigure::route() const
{
    return m_route->currentIndex();
}

// Returns the margin in twips, at 1440 per inch, e.g. ".5" gives 720 and " 2 " gives 2880.
std::optional<double> frmGridOutputConfigure::marginTwips(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The C locale is tried first, so "0.5" parses in any locale; the user's locale then accepts
    // forms such as "0,5".
    double inches = QLocale::c().toDouble(t, &ok);
    if (!ok)
        inches = QLocale().toDouble(t, &ok);
    // The accepted range is 0 to 20 inches inclusive; NaN, infinity, negatives and "21" all give
    // nothing.
    if (!ok || !std::isfinite(inches) || inches < 0 || inches > 20)
        return std::nullopt;
    return inches * 1440;
}

void frmGridOutputConfigure::cmdGo_Click()
{
    // The table order (bottom, left, top, right) is the index order of twips used by the setters
    // below; reordering one means reordering the other.
    const struct
    {
        QLineEdit *box;
        const char *name;
    } margins[] = { { m_marginBottom, "Bottom" }, { m_marginLeft, "Left" }, { m_marginTop, "Top" },
        { m_marginRight, "Right" } };
    double twips[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> t = marginTwips(margins[i].box->text());
        if (!t) {
            // Nothing is started: the user corrects the margin or cancels.
            UserPrompt::current().ask({ .text = QStringLiteral("The %1 margin must be a number of inches from 0 to 20.")
                                                    .arg(QString::fromLatin1(margins[i].name)),
                .title = QStringLiteral("User Error"),
                .icon = UserPrompt::Icon::Warning });
            margins[i].box->setFocus();
            margins[i].box->selectAll();
            return;
        }
        twips[i] = *t;
    }
    // With no preview, either never given or since destroyed, the run counts as cancelled and the
    // dialog is hidden without starting a document.
    if (!m_preview) {
        m_dcan = true;
        hide();
        return;
    }
    PrintDoc &vp = m_preview->VP();
    vp.setExportFile(QString());
    vp.setMarginBottom(twips[0]);
    vp.setMarginLeft(twips[1]);
    vp.setMarginTop(twips[2]);
    vp.setMarginRight(twips[3]);
    // Position 1 is Legal; any other position gives Letter.
    if (m_paper->currentIndex() == 1)
        vp.setPaperSize(PrintDoc::LegalWidth, PrintDoc::LegalHeight);
    else
        vp.setPaperSize(PrintDoc::LetterWidth, PrintDoc::LetterHeight);
    vp.setOrientation(m_portrait->isChecked() ? PrintDoc::Portrait : PrintDoc::Landscape);
    if (m_numberPages->isChecked())
        vp.setFooter(QStringLiteral("|Page %d|"));
    // An empty title leaves the header and its font untouched.
    if (!m_title->text().isEmpty()) {
        vp.setHeader(QLatin1Char('|') + m_title->text() + QLatin1Char('|'));
        // The header font is made bold and two points larger than its current size, e.g. 10 pt
        // becomes 12 pt.
        QFont font = vp.headerFont();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() + 2);
        vp.setHeaderFont(font);
    }
    // The page settings are all in place before the document starts; the statement block and the
    // page break are then written ahead of the grid the caller renders.
    vp.startDoc();
    if (m_includeSql->isChecked()) {
        vp.paragraph(QStringLiteral("SQL Statement:"));
        vp.horizontalRule();
        vp.paragraph(m_sql);
        vp.horizontalRule();
        vp.paragraph(QString());
    }
    // The break is added whether or not the statement was included.
    if (m_pageBreak->isChecked())
        vp.newPage();
    // DCan false tells the caller a document has been started and must be rendered into and ended.
    m_preview = nullptr;
    m_dcan = false;
    done(QDialog::Accepted);
}

void frmGridOutputConfigure::cmdCancel_Click()
{
    reject();
}

void frmGridOutputConfigure::reject()
{
    // Esc and the close box count as Cancel: the caller must not render into a
    // document that was never started.
    m_dcan = true;
    // The dialog keeps no hold on the preview once it is cancelled.
    m_preview = nullptr;
    QDialog::reject();
}
