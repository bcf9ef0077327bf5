/*
 * Builds a dialog that edits a QPageLayout through a paper size list, portrait and landscape
 * buttons, and four margin boxes. The constructor fills the controls from the given layout. After
 * the dialog closes, pageLayout rebuilds a new layout from them, with the page size id stored as
 * each list item's data.
 */
#include "PageSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The sizes always offered, in list order; another size appears only when the incoming layout uses
// it.
const QPageSize::PageSizeId Papers[]
    = { QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A3, QPageSize::A5, QPageSize::Executive };

QDoubleSpinBox *marginBox(const char *name)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    // QDoubleSpinBox clamps to this range and rounds to one decimal, so a 150 mm margin shows as
    // 100 and 12.34 mm shows as 12.3.
    box->setRange(0, 100);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const QPageLayout &layout, QWidget *parent)
    : QDialog(parent)
{
    m_paper = new QComboBox;
    auto *orientation = new QGroupBox(tr("Orientation"));
    m_portrait = new QRadioButton(tr("&Portrait"));
    m_landscape = new QRadioButton(tr("&Landscape"));
    auto *margins = new QGroupBox(tr("Margins"));
    m_left = marginBox("txtMarginLeft");
    m_top = marginBox("txtMarginTop");
    m_right = marginBox("txtMarginRight");
    m_bottom = marginBox("txtMarginBottom");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    setObjectName(QStringLiteral("PageSetupDialog"));
    m_paper->setObjectName(QStringLiteral("cboPaper"));
    m_portrait->setObjectName(QStringLiteral("optPortrait"));
    m_landscape->setObjectName(QStringLiteral("optLandscape"));
    buttons->setObjectName(QStringLiteral("buttons"));

    auto *paperForm = new QFormLayout;
    paperForm->addRow(tr("Paper &size:"), m_paper);
    auto *orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    auto *marginForm = new QFormLayout(margins);
    marginForm->addRow(tr("Left:"), m_left);
    marginForm->addRow(tr("Top:"), m_top);
    marginForm->addRow(tr("Right:"), m_right);
    marginForm->addRow(tr("Bottom:"), m_bottom);
    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(paperForm);
    layoutBox->addWidget(orientation);
    layoutBox->addWidget(margins);
    layoutBox->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setWindowTitle(QStringLiteral("Page Setup"));
    for (const QPageSize::PageSizeId id : Papers)
        m_paper->addItem(QPageSize::name(id), int(id));
    const int current = m_paper->findData(int(layout.pageSize().id()));
    if (current >= 0) {
        m_paper->setCurrentIndex(current);
    } else {
        m_paper->addItem(layout.pageSize().name(), int(layout.pageSize().id()));
        m_paper->setCurrentIndex(m_paper->count() - 1);
    }
    (layout.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    // Read in millimetres whatever unit the layout uses, to match the boxes' "mm" suffix.
    const QMarginsF mm = layout.margins(QPageLayout::Millimeter);
    m_left->setValue(mm.left());
    m_top->setValue(mm.top());
    m_right->setValue(mm.right());
    m_bottom->setValue(mm.bottom());
}

QPageLayout PageSetupDialog::pageLayout() const
{
    const auto id = QPageSize::PageSizeId(m_paper->currentData().toInt());
    // Margins are taken as millimetres; the paper comes from the selected item's data, not its
    // text.
    return QPageLayout(QPageSize(id), m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(m_left->value(), m_top->value(), m_right->value(), m_bottom->value()), QPageLayout::Millimeter);
}
