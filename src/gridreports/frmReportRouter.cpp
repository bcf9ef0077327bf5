#include "frmReportRouter.h"

#include "ReportRoute.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

frmReportRouter::frmReportRouter(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    auto *label = new QLabel(QStringLiteral("Send Output to"), this);
    m_combo1 = new QComboBox(this);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);

    setObjectName(QStringLiteral("frmReportRouter"));
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    setWindowTitle(QStringLiteral("Report Router"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_combo1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &frmReportRouter::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    ReportRoute::setValue(ReportRoute::None);
    m_combo1->addItems({ QStringLiteral("Screen"), QStringLiteral("Text File"), QStringLiteral("PDF File"),
        QStringLiteral("HTML File"), QStringLiteral("Ombrix Portable"), QStringLiteral("HTML Paged"),
        QStringLiteral("HTML Drill Down") });
    m_combo1->setCurrentIndex(0);
    m_ok->setDefault(true);
    // The size of its content, but wide enough that the title bar shows the whole
    // title beside its buttons.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const int titleRoom = QFontMetrics(titleFont).horizontalAdvance(windowTitle())
        + 4 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 40;
    const QSize content = layout->sizeHint();
    setFixedSize(std::max({ content.width(), titleRoom, 280 }), content.height());
}

void frmReportRouter::cmdOK_Click()
{
    ReportRoute::setValue(qint16(m_combo1->currentIndex()));
    accept();
}

qint16 frmReportRouter::choose(QWidget *owner)
{
    {
        frmReportRouter router(owner);
        router.exec();
    }
    QCoreApplication::processEvents();
    return ReportRoute::value();
}
