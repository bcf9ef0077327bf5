#include "frmProcedureResults.h"

#include "BindValue.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombRuntime/Twips.h>

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {
int px(double twips)
{
    return omb::twipsToPixels(twips);
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(px(left), px(top));
    l->adjustSize();
    return l;
}

void setTextColor(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}
} // namespace

frmProcedureResults::frmProcedureResults(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmProcedureResults"));
    setWindowTitle(tr("Procedure Run Status"));
    setFixedSize(px(8265), px(2505));
    label(this, "Label2", tr("Timing Information:"), 90, 90);
    m_lblPrep = label(this, "lblPrep", QStringLiteral("Prep: 00.0000"), 1590, 90);
    m_lblExecute = label(this, "lblExecute", QStringLiteral("Execute: 00.0000"), 2790, 90);
    m_lblFetch = label(this, "lblFetch", QStringLiteral("Fetch: 00.0000"), 4290, 90);
    m_lblNREF = label(this, "lblNREF", QStringLiteral("Number of Rows Effected: 00.0000"), 5580, 90);
    label(this, "Label8", tr("Parameters"), 60, 420);
    m_gridOutParms = new omb::FlexGrid(this);
    m_gridOutParms->setObjectName(QStringLiteral("gridOutParms"));
    m_gridOutParms->setGeometry(px(60), px(630), px(8025), px(1305));
    m_gridOutParms->setFixedCols(0);
    m_gridOutParms->setRows(1);
    m_gridOutParms->setCols(0);
    m_gridOutParms->setAllowUserResizing(1);
    m_command1 = new QPushButton(tr("&OK"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(px(6870), px(2070), px(1245), px(345));
    m_command1->setDefault(true);
    connect(m_command1, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void frmProcedureResults::Show()
{
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        sub->move(px(2955), px(3270));
        sub->show();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        show();
    }
}

void frmProcedureResults::setExecuteSeconds(float seconds)
{
    // The label flashes red while the window first paints.
    setTextColor(m_lblExecute, Qt::red);
    setTextColor(m_lblPrep, Qt::black);
    setTextColor(m_lblExecute, Qt::red);
    repaint();
    setTextColor(m_lblExecute, Qt::black);
    m_lblExecute->setText(QStringLiteral("Execute: ") + QString::number(double(seconds), 'g', 7));
    m_lblExecute->adjustSize();
}

void frmProcedureResults::showParameters(const AdoRecordsetPtr &parms)
{
    if (!parms || parms->State() == adStateClosed) {
        m_gridOutParms->clear();
        m_gridOutParms->setRows(1);
        m_gridOutParms->setCols(0);
        return;
    }
    m_gridOutParms->setDataSource(*parms, [](const QVariant &v) { return BindValue::displayText(v); });
    m_gridOutParms->setWordWrap(false);
    m_gridOutParms->autoSize(0, m_gridOutParms->cols() - 1, false, 120);
}
