#include "frmProcedureResults.h"

#include "BindValue.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombRuntime/Twips.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
int px(double twips)
{
    return omb::twipsToPixels(twips);
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A CHAR parameter's value comes padded with blanks to its length, hundreds of
// them for a long one: shown and measured with them, its column would push the
// returned values out of sight.
QString shownText(const QVariant &value)
{
    QString text = BindValue::displayText(value);
    if (value.typeId() == QMetaType::QString) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
    }
    return text;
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
    auto *label2 = label(this, "Label2", tr("Timing Information:"));
    m_lblPrep = label(this, "lblPrep", QStringLiteral("Prep: 00.0000"));
    m_lblExecute = label(this, "lblExecute", QStringLiteral("Execute: 00.0000"));
    m_lblFetch = label(this, "lblFetch", QStringLiteral("Fetch: 00.0000"));
    m_lblNREF = label(this, "lblNREF", QStringLiteral("Number of Rows Effected: 00.0000"));
    auto *label8 = label(this, "Label8", tr("Parameters"));
    m_gridOutParms = new omb::FlexGrid(this);
    m_gridOutParms->setObjectName(QStringLiteral("gridOutParms"));
    m_command1 = new QPushButton(tr("&OK"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));

    // Timings wrap onto a second row rather than run into each other.
    auto *timings = new QGridLayout;
    timings->setHorizontalSpacing(px(240));
    timings->addWidget(label2, 0, 0);
    timings->addWidget(m_lblPrep, 0, 1);
    timings->addWidget(m_lblExecute, 0, 2);
    timings->addWidget(m_lblFetch, 1, 1);
    timings->addWidget(m_lblNREF, 1, 2);
    timings->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_command1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(timings);
    layout->addSpacing(px(90));
    layout->addWidget(label8);
    layout->addWidget(m_gridOutParms, 1);
    layout->addLayout(buttons);

    m_gridOutParms->setFixedCols(0);
    m_gridOutParms->setRows(1);
    m_gridOutParms->setCols(0);
    m_gridOutParms->setAllowUserResizing(1);
    m_gridOutParms->setMinimumSize(px(3000), px(1305));
    m_command1->setMinimumWidth(px(1245));
    m_command1->setDefault(true);
    connect(m_command1, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

QSize frmProcedureResults::sizeHint() const
{
    return QWidget::sizeHint().expandedTo(QSize(px(8265), px(2505)));
}

void frmProcedureResults::Show()
{
    if (Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::WindowMinMaxButtonsHint);
        sub->resize(sub->sizeHint());
        sub->move(px(2955), px(3270));
        sub->show();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        resize(sizeHint());
        show();
    }
    fitToGrid();
}

void frmProcedureResults::fitToGrid()
{
    int columns = 0;
    for (int c = 0; c < m_gridOutParms->cols(); ++c)
        columns += m_gridOutParms->columnWidth(c);
    const int wanted
        = columns + 2 * m_gridOutParms->frameWidth() + m_gridOutParms->verticalScrollBar()->sizeHint().width();
    const int extra = wanted - m_gridOutParms->viewport()->width() - 2 * m_gridOutParms->frameWidth();
    QWidget *window = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    if (extra <= 0)
        return;
    QRect room;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && sub->mdiArea())
        room = sub->mdiArea()->viewport()->rect();
    else if (QScreen *screen = window->screen())
        room = screen->availableGeometry();
    QSize size = window->size();
    size.setWidth(size.width() + extra);
    if (!room.isEmpty()) {
        size = size.boundedTo(room.size());
        // Move back inside the workspace when the wider window would leave it.
        QPoint at = window->pos();
        if (window == this)
            at = frameGeometry().topLeft();
        const int right = room.left() + room.width();
        const int bottom = room.top() + room.height();
        at.setX(std::max(room.left(), std::min(at.x(), right - size.width())));
        at.setY(std::max(room.top(), std::min(at.y(), bottom - size.height())));
        window->move(at);
    }
    window->resize(size);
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
}

void frmProcedureResults::showParameters(const AdoRecordsetPtr &parms)
{
    if (!parms || parms->State() == adStateClosed) {
        m_gridOutParms->clear();
        m_gridOutParms->setRows(1);
        m_gridOutParms->setCols(0);
        return;
    }
    m_gridOutParms->setDataSource(*parms, shownText);
    m_gridOutParms->setWordWrap(false);
    m_gridOutParms->autoSize(0, m_gridOutParms->cols() - 1, false, 120);
    if (isVisible())
        fitToGrid();
}
