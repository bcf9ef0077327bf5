#include "frmGridReportSave.h"

#include "FlexGrid.h"
#include "GridReportFileStore.h"
#include <ombGridReport/ombGridParam.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombPromptTypes.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

struct PromptColumn
{
    const char *key;
    const char *heading;
    int width;
};

// Headings of two lines are two words, one above the other.
constexpr PromptColumn promptColumns[] = { { "ParmOffset", "P #", 405 }, { "ParamName", "Parm\nName", 885 },
    { "DataType", "Data Type", 1515 }, { "PromptType", "Prompt Type", 1425 }, { "PromptSQLStmt", "DB\nSQL", 570 },
    { "FormatString", "Format\nString", 825 }, { "ParmLen", "Len", 450 }, { "ParmPrec", "Prec", 480 },
    { "PromptList", "Set\nList", 480 }, { "ParamDesc", "Prompt Description", 2400 } };

void userError(const QString &text, const QString &title = QStringLiteral("User Error"))
{
    UserPrompt::current().ask({ .text = text, .title = title, .icon = UserPrompt::Icon::Warning });
}

} // namespace

frmGridReportSave::frmGridReportSave(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
{
    m_class = new QLineEdit(this);
    m_subClass = new QLineEdit(this);
    m_description = new QLineEdit(this);
    m_prompts = new omb::FlexGrid(this);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);

    setObjectName(QStringLiteral("frmGridReportSave"));
    m_class->setObjectName(QStringLiteral("txtClass"));
    m_subClass->setObjectName(QStringLiteral("txtSubClass"));
    m_description->setObjectName(QStringLiteral("txtReportDescription"));
    m_prompts->setObjectName(QStringLiteral("gridPrompts"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    setWindowTitle(QStringLiteral("Save Ombrix GridReport"));

    auto *boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Class"), this), 0, 0);
    boxes->addWidget(m_class, 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("Subclass"), this), 0, 1);
    boxes->addWidget(m_subClass, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Report Short Description"), this), 0, 2);
    boxes->addWidget(m_description, 1, 2);
    boxes->setColumnStretch(2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(new QLabel(QStringLiteral("Define Prompts for any listed parameters"), this));
    layout->addWidget(m_prompts, 1);
    layout->addLayout(buttons);

    // The class box offers the class the report was saved under last: what is
    // typed there replaces it, whether the box takes the focus when the dialog
    // opens, by Tab or by a click.
    m_class->installEventFilter(this);

    connect(m_ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, &frmGridReportSave::cmdCancel_Click);
    connect(m_prompts, &omb::FlexGrid::beforeEdit, this, &frmGridReportSave::beforeEdit);

    m_prompts->setCols(int(std::size(promptColumns)));
    m_prompts->setRows(1);
    m_prompts->setFixedRows(1);
    m_prompts->setFixedCols(1);
    for (int c = 0; c < m_prompts->cols(); ++c) {
        m_prompts->setColKey(c, QString::fromLatin1(promptColumns[c].key));
        m_prompts->setTextMatrix(0, c, QString::fromLatin1(promptColumns[c].heading));
        m_prompts->setColWidth(c, promptColumns[c].width);
    }
    m_prompts->setRowHeight(0, 480);
    m_prompts->setEditable(true);
    m_ok->setDefault(true);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(omb::twipsToPixels(9855), omb::twipsToPixels(3810));
}

frmGridReportSave::~frmGridReportSave() = default;

void frmGridReportSave::Setup(const std::shared_ptr<ombGridReport> &report, const QString &fileName)
{
    m_report = report;
    m_fileName = fileName;
    m_description->setText(report->StmtDesc());
    m_class->setText(report->StmtClass());
    // The box has the focus when the dialog opens, and activation does not select.
    m_class->selectAll();
    m_subClass->setText(report->StmtSubClass());
    m_prompts->setRows(1);
    m_prompts->setColComboList(m_prompts->colIndex(QStringLiteral("PromptType")), ombPromptTypeComboList());
    const auto col = [this](const char *key) { return m_prompts->colIndex(QString::fromLatin1(key)); };
    for (int i = 1; i <= report->PromptCount(); ++i) {
        const ombGridParamPtr p = report->Prompt(i);
        const int r = m_prompts->addRow(QStringList());
        m_prompts->setTextMatrix(r, col("ParmOffset"), QString::number(p->ParmOffset()));
        m_prompts->setTextMatrix(r, col("DataType"), QString::number(p->DataType()));
        m_prompts->setTextMatrix(r, col("ParmLen"), QString::number(p->ParmLen()));
        m_prompts->setTextMatrix(r, col("ParmPrec"), QString::number(p->ParmPrec()));
        m_prompts->setTextMatrix(r, col("PromptType"), QString::number(int(p->PromptType())));
        m_prompts->setTextMatrix(r, col("FormatString"), p->FormatString());
        m_prompts->setTextMatrix(r, col("ParamDesc"), p->ParamDesc());
        m_prompts->setTextMatrix(r, col("ParamName"), p->ParamName());
        m_prompts->setCell(omb::FlexGridModel::CellData, r, col("PromptSQLStmt"), p->PromptSQLStmt());
        m_prompts->setCell(omb::FlexGridModel::CellData, r, col("PromptList"), p->PromptList());
    }
}

QRect frmGridReportSave::ownerRect() const
{
    // The result window the report comes from is the frame's current child.
    // Asked for the active window instead, right after the file dialog closed
    // the answer is none: the window system has not given the activation back yet.
    QWidget *owner = parentWidget();
    if (!owner)
        return {};
    if (const auto *area = owner->findChild<QMdiArea *>()) {
        if (const QMdiSubWindow *child = area->currentSubWindow(); child && child->isVisible())
            return QRect(child->mapToGlobal(QPoint(0, 0)), child->size());
    }
    return owner->frameGeometry();
}

void frmGridReportSave::Show()
{
    const QRect over = ownerRect();
    show();
    // Centred over the result window and wholly on its screen (placed once
    // shown, when the frame round the window is known).
    if (over.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(over.center());
        const QScreen *screen = QGuiApplication::screenAt(over.center());
        if (!screen)
            screen = this->screen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            r.moveLeft(qBound(area.left(), r.left(), qMax(area.left(), area.right() + 1 - r.width())));
            r.moveTop(qBound(area.top(), r.top(), qMax(area.top(), area.bottom() + 1 - r.height())));
        }
        move(r.topLeft());
    }
    raise();
    activateWindow();
}

void frmGridReportSave::beforeEdit(int /*row*/, int col, bool *cancel)
{
    const QString key = m_prompts->colKey(col);
    if (key == QLatin1String("ParamName") || key == QLatin1String("DataType") || key == QLatin1String("ParmLen")
        || key == QLatin1String("ParmPrec"))
        *cancel = true;
    else if (key == QLatin1String("PromptSQLStmt") || key == QLatin1String("PromptList"))
        m_prompts->setComboList(QStringLiteral("..."));
}

bool frmGridReportSave::cmdOK_Click()
{
    const QString path = m_fileName.trimmed();
    if (path.isEmpty()) {
        userError(QStringLiteral("You must either pick and existing file or supply a valid filename!"));
        return false;
    }
    const QString description = m_description->text();
    if (description.trimmed().isEmpty()) {
        userError(QStringLiteral("Report must have a description in order to be saved."));
        return false;
    }
    // Everything typed goes into the report only once the file has taken it,
    // so that a declined overwrite leaves the report as it was.
    struct Typed
    {
        QString cls, subClass, desc;
        QStringList promptDescs;
    };
    const auto current = [this] {
        Typed t { m_report->StmtClass(), m_report->StmtSubClass(), m_report->StmtDesc(), {} };
        for (int i = 1; i <= m_report->PromptCount(); ++i)
            t.promptDescs << m_report->Prompt(i)->ParamDesc();
        return t;
    };
    const auto apply = [this](const Typed &t) {
        m_report->setStmtClass(t.cls);
        m_report->setStmtSubClass(t.subClass);
        m_report->setStmtDesc(t.desc);
        for (int i = 1; i <= m_report->PromptCount() && i <= t.promptDescs.size(); ++i)
            m_report->Prompt(i)->setParamDesc(t.promptDescs.at(i - 1));
    };
    const Typed before = current();
    Typed typed { m_class->text(), m_subClass->text(), description, before.promptDescs };
    const int descCol = m_prompts->colIndex(QStringLiteral("ParamDesc"));
    for (int r = 1; r < m_prompts->rows() && r <= typed.promptDescs.size(); ++r)
        typed.promptDescs[r - 1] = m_prompts->textMatrix(r, descCol);
    apply(typed);
    QString error;
    // The file is read now, not when the dialog opened: another dialog may have saved into it since.
    const GridReportFileStore::Result stored = GridReportFileStore::store(
        path, *m_report,
        [] {
            return UserPrompt::current().ask({ .text = QStringLiteral("Element exists in document, overwrite?"),
                       .title = QStringLiteral("User Action Required"),
                       .buttons = UserPrompt::Ok | UserPrompt::Cancel,
                       .icon = UserPrompt::Icon::Question })
                == UserPrompt::Ok;
        },
        &error);
    if (stored != GridReportFileStore::Stored) {
        apply(before);
        if (stored != GridReportFileStore::Failed)
            return false;
        // A file that is not a grid report file is the user's to change; a write that failed is told as such.
        if (error.startsWith(QLatin1String("File is not an")))
            userError(error);
        else
            UserPrompt::current().ask({ .text = QStringLiteral("The grid report file %1 could not be written: %2")
                                                    .arg(QDir::toNativeSeparators(path), error),
                .title = QStringLiteral("Error"),
                .icon = UserPrompt::Icon::Critical });
        return false;
    }
    close();
    return true;
}

void frmGridReportSave::cmdCancel_Click()
{
    close();
}

bool frmGridReportSave::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_class) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Tab selects by itself; the press of a click puts the cursor where it
            // was pressed, after the focus came, so the selection waits for the release.
            m_classClicked = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::FocusOut:
            m_classClicked = false;
            break;
        case QEvent::MouseButtonRelease:
            // A drag that chose part of the text keeps that part.
            if (m_classClicked && !m_class->hasSelectedText())
                m_class->selectAll();
            m_classClicked = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmGridReportSave::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdOK_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
