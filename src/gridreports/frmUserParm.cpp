#include "frmUserParm.h"

#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombGridReport/ombGridParam.h>
#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr int ValueCol = 2;

QString valueText(const QVariant &v)
{
    if (!v.isValid() || omb::isDbNull(v))
        return QString();
    return v.toString();
}

} // namespace

frmUserParm::frmUserParm(QWidget *parent)
    : QWidget(parent)
{
    m_label = new QLabel(
        QStringLiteral("Your report requires parameters. Please enter a value into the Values cells in the grid below "
                       "for each required parameter. Once you have completed each parameter, press OK"),
        this);
    m_grid = new omb::FlexGrid(this);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);

    setObjectName(QStringLiteral("frmUserParm"));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_grid->setObjectName(QStringLiteral("pGrid"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    setWindowTitle(QStringLiteral("This GridReport Requires the Following Parameters"));

    m_label->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &frmUserParm::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmUserParm::cmdCancel_Click);
    connect(m_grid, &omb::FlexGrid::beforeEdit, this, &frmUserParm::beforeEdit);
    connect(m_grid, &omb::FlexGrid::validateEdit, this, &frmUserParm::validateEdit);

    m_ok->setDefault(true);
    resize(560, 300);
}

frmUserParm::~frmUserParm()
{
    emit finished();
}

void frmUserParm::Setup(const std::shared_ptr<ombGridReport> &report)
{
    m_report = report;
    m_grid->clear();
    m_grid->setCols(3);
    m_grid->setRows(1);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);
    m_grid->setTextMatrix(0, 0, QStringLiteral("P#"));
    m_grid->setTextMatrix(0, 1, QStringLiteral("Prompt Description"));
    m_grid->setTextMatrix(0, 2, QStringLiteral("Value"));
    m_grid->setColAlignment(0, omb::flex::AlignCenterBottom);
    m_grid->setColAlignment(1, omb::flex::AlignRightCenter);
    m_grid->setColAlignment(2, omb::flex::AlignLeftCenter);
    m_choices.clear();
    for (int i = 1; i <= report->PromptCount(); ++i) {
        const ombGridParamPtr p = report->Prompt(i);
        m_grid->addRow({ QString::number(i), p->ParamDesc(), valueText(p->ParmValue()) });
        QString list;
        switch (p->PromptType()) {
        case ombPromptTypeList:
        case ombPtomptTypeListValue: {
            QStringList items
                = p->PromptList().split(QRegularExpression(QStringLiteral("[|\\r\\n]+")), Qt::SkipEmptyParts);
            for (QString &item : items)
                item = item.trimmed();
            items.removeAll(QString());
            list = items.join(QLatin1Char('|'));
            if (p->PromptType() == ombPtomptTypeListValue)
                list.prepend(QLatin1Char('|'));
            break;
        }
        case ombPromptTypeDBList:
        case ombPromptTypeDBListValue:
            list = dbChoices(p->PromptSQLStmt()).join(QLatin1Char('|'));
            if (p->PromptType() == ombPromptTypeDBListValue)
                list.prepend(QLatin1Char('|'));
            break;
        default:
            break;
        }
        m_choices << list;
    }
    m_grid->autoSize(0, 2, false, 150);
    // Room to type a value.
    m_grid->setColWidth(2, qMax(m_grid->colWidth(2), 2400));
    m_grid->setEditable(true);
}

QString frmUserParm::choiceList(int row) const
{
    return row >= 1 && row <= m_choices.size() ? m_choices.at(row - 1) : QString();
}

QStringList frmUserParm::dbChoices(const QString &sql) const
{
    // The prompt's own statement, as the report's author wrote it: the values
    // of its first column. A statement that fails offers nothing.
    QStringList out;
    const AdoConnectionPtr connection = Session::instance().MainConnection();
    if (sql.trimmed().isEmpty() || !connection)
        return out;
    try {
        auto rs = AdoRecordset::create();
        rs->Open(sql, connection);
        while (!rs->Eof() && out.size() < 10000) {
            if (rs->Fields().Count() > 0) {
                const QString text = valueText(rs->Fields().Item(0).Value());
                // "|" separates the choices of the list.
                if (!text.isEmpty() && !text.contains(QLatin1Char('|')) && !out.contains(text))
                    out << text;
            }
            rs->MoveNext();
        }
    } catch (const std::exception &) {
        out.clear();
    }
    return out;
}

void frmUserParm::beforeEdit(int row, int col, bool *cancel)
{
    if (col != ValueCol) {
        *cancel = true;
        return;
    }
    const QString list = choiceList(row);
    if (!list.isEmpty())
        m_grid->setComboList(list);
}

void frmUserParm::validateEdit(int row, int col, bool *cancel, QString *text)
{
    if (col != ValueCol || !m_report || row < 1 || row > m_report->PromptCount())
        return;
    QString message;
    if (!m_report->Prompt(row)->ValueOK(*text, message)) {
        *cancel = true;
        UserPrompt::current().ask(
            { .text = message, .title = QStringLiteral("User Entry Error"), .icon = UserPrompt::Icon::Information });
    }
}

void frmUserParm::cmdOK_Click()
{
    if (m_grid->isEditing())
        m_grid->finishEditing(true);
    for (int i = 1; i < m_grid->rows() && i <= m_report->PromptCount(); ++i) {
        const QString text = m_grid->textMatrix(i, ValueCol);
        QString message;
        const ombGridParamPtr p = m_report->Prompt(i);
        if (!p->ValueOK(text, message)) {
            UserPrompt::current().ask({ .text = QStringLiteral("Parameter %1 error: %2").arg(i).arg(message),
                .title = QApplication::applicationName(),
                .icon = UserPrompt::Icon::Information });
            return;
        }
        p->setParmValue(text);
    }
    m_parmsOK = true;
    hide();
}

void frmUserParm::cmdCancel_Click()
{
    m_parmsOK = false;
    hide();
}

void frmUserParm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised frame hides its children too; only the dialog's own hiding ends the wait.
    if (!event->spontaneous())
        emit finished();
}

void frmUserParm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmUserParm::ask(const std::shared_ptr<ombGridReport> &report)
{
    QPointer<frmUserParm> dialog = new frmUserParm;
    dialog->Setup(report);
    QPointer<QMdiSubWindow> sub;
    if (Ombrix40MainMod::MainFrame) {
        sub = Ombrix40MainMod::MainFrame->addChild(dialog);
        sub->setWindowFlags(sub->windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // Wide enough for the caption.
        sub->resize(qMax(sub->width(), 620), qMax(sub->height(), 340));
        sub->show();
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->raise();
    // An MDI child cannot be modal: the run waits here until the dialog is
    // hidden (OK, Cancel) or closed by its box, which counts as Cancel.
    QEventLoop loop;
    QObject::connect(dialog, &frmUserParm::finished, &loop, &QEventLoop::quit);
    if (sub)
        QObject::connect(sub, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (dialog->isVisible())
        loop.exec();
    const bool ok = dialog && dialog->ParmsOK();
    if (sub)
        delete sub;
    else
        delete dialog;
    return ok;
}
