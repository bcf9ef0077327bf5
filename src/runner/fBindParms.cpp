#include "fBindParms.h"

#include "AdoHelpers.h"
#include "BindValue.h"
#include "ErrDisplay.h"
#include "MenuKeys.h"
#include "Ombrix40MainMod.h"
#include "SQLStmtRunner.h"
#include "frmMain.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

using namespace Ombrix40MainMod;

namespace {

int px(double twips)
{
    return omb::twipsToPixels(twips);
}

const int kLineTops[fBindParms::Lines] = { 852, 1176, 1488, 1800, 2112, 2436, 2748 };

QLineEdit *lineBox(QWidget *parent, const QString &name, int index, bool locked)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("%1_%2").arg(name).arg(index));
    box->setReadOnly(locked);
    // Tab walks the value boxes only, wrapping from the last line to the first.
    box->setFocusPolicy(locked ? Qt::ClickFocus : Qt::StrongFocus);
    return box;
}

} // namespace

fBindParms::fBindParms(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fBindParms"));
    setWindowTitle(tr("Parameters Wizard"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    m_label7 = new QLabel(this);
    m_label7->setObjectName(QStringLiteral("Label7"));
    m_label7->setWordWrap(true);
    m_label7->setText(QStringLiteral(
        "The statement that you have submited for execution requires parameters.  Please input the values that you "
        "wish to bind to the statement in the appropriate Data to Bind field(s).  Execution of the statement will not "
        "continue until all parameters are bound with appropriate values.   To specify a null values, use the keyword "
        "#NULL#."));
    // The instruction takes as many lines as the font needs; everything below moves down by the extra.
    const int textHeight = std::max(px(585), m_label7->heightForWidth(px(8820)));
    m_label7->setGeometry(px(240), 0, px(8820), textHeight);
    const int down = textHeight - px(585);

    // Columns at the design's places and widths, widened where a heading needs
    // more room; the value column gives up what the others take.
    const struct
    {
        const char *label;
        const char *text;
        const char *box;
        int left;
        int width;
        bool locked;
    } columns[] = { { "Label1", "Parm #", "Parm", 36, 450, true },
        { "Label2", "Data Type", "DataType", 540, 1470, true }, { "Label3", "Nulls?", "Nullable", 2052, 405, true },
        { "Label4", "Length", "Length", 2496, 960, true }, { "Label5", "Scale", "pScale", 3492, 960, true },
        { "Label6", "Data to Bind", "BindData", 4500, 4425, false } };
    const int columnCount = int(std::size(columns));
    QList<QLabel *> headings;
    int x = px(columns[0].left);
    int extra = 0;
    QList<int> lefts;
    QList<int> widths;
    for (int i = 0; i < columnCount; ++i) {
        auto *l = new QLabel(QString::fromLatin1(columns[i].text), this);
        l->setObjectName(QString::fromLatin1(columns[i].label));
        headings << l;
        int width = px(columns[i].width);
        if (i + 1 < columnCount) {
            const int need = l->sizeHint().width() + 4;
            extra += std::max(0, need - width);
            width = std::max(width, need);
        } else {
            width = std::max(px(2400), width - extra);
        }
        lefts << x;
        widths << width;
        if (i + 1 < columnCount)
            x += width + px(columns[i + 1].left - columns[i].left - columns[i].width);
    }
    const int headingTop = px(648) + down;
    for (int i = 0; i < columnCount; ++i)
        headings[i]->setGeometry(lefts[i], headingTop, widths[i], headings[i]->sizeHint().height());

    QList<QLineEdit *> *boxes[] = { &m_parm, &m_dataType, &m_nullable, &m_length, &m_pScale, &m_bindData };
    for (int k = 0; k < Lines; ++k) {
        const int top = px(kLineTops[k]) + down;
        for (int i = 0; i < columnCount; ++i) {
            QLineEdit *box = lineBox(this, QString::fromLatin1(columns[i].box), k, columns[i].locked);
            box->setGeometry(lefts[i], top, widths[i], px(300));
            *boxes[i] << box;
        }
    }
    for (int k = 0; k < Lines; ++k)
        if (k > 0)
            setTabOrder(m_bindData[k - 1], m_bindData[k]);

    const int right = lefts.last() + widths.last();
    m_pS = new QScrollBar(Qt::Vertical, this);
    m_pS->setObjectName(QStringLiteral("pS"));
    m_pS->setGeometry(right + px(27), px(840) + down, px(255), px(2205));
    m_pS->setFocusPolicy(Qt::NoFocus);

    m_command1 = new QPushButton(tr("&Bind Parameters"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(px(1560), px(3108) + down, px(1755), px(375));
    m_command1->setDefault(true);
    m_command1->setFocusPolicy(Qt::ClickFocus);
    m_command2 = new QPushButton(tr("&Cancel Statement"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(px(5544), px(3108) + down, px(1755), px(375));
    m_command2->setFocusPolicy(Qt::ClickFocus);
    setFixedSize(std::max(px(9225), right + px(27 + 255 + 18)), px(3525) + down);

    buildMenus();

    for (int k = 0; k < Lines; ++k) {
        connect(m_bindData[k], &QLineEdit::textChanged, this, [this, k](const QString &t) { bindDataChanged(k, t); });
        m_bindData[k]->installEventFilter(this);
    }
    connect(m_pS, &QScrollBar::valueChanged, this, &fBindParms::pS_Change);
    connect(m_command1, &QPushButton::clicked, this, &fBindParms::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &fBindParms::Command2_Click);

    m_parmSet = AdoRecordset::create();
    m_pS->hide();
}

fBindParms::~fBindParms()
{
    qDeleteAll(m_menus);
}

void fBindParms::buildMenus()
{
    auto item = [](QMenu *menu, const char *name, const QString &caption, const QKeySequence &keys, bool enabled) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        a->setEnabled(enabled);
        return a;
    };
    auto *file = new QMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    item(file, "mnuFileNew", tr("&New"), QKeySequence(QStringLiteral("Ctrl+N")), false);
    item(file, "mnuFileOpen", tr("&Open..."), QKeySequence(QStringLiteral("Ctrl+O")), false);
    item(file, "mnuFileSave", tr("&Save"), QKeySequence(QStringLiteral("Ctrl+S")), false);
    item(file, "mnuFileSaveAs", tr("Save &As..."), QKeySequence(QStringLiteral("Ctrl+A")), false);
    file->addSeparator();
    item(file, "mnuFilePageSetup", tr("Page Set&up..."), QKeySequence(), false);
    item(file, "mnuFilePrint", tr("&Print..."), QKeySequence(), false);
    file->addSeparator();
    // Close acts as closing the window: the run is dropped.
    connect(
        item(file, "mnuFileClose", tr("&Close"), QKeySequence(), true), &QAction::triggered, this, [this] { close(); });
    connect(item(file, "mnuFileExit", tr("E&xit Program"), QKeySequence(), true), &QAction::triggered, this, [] {
        if (MainFrame)
            MainFrame->close();
    });

    auto *edit = new QMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    connect(item(edit, "mnuEditCut", tr("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), true), &QAction::triggered,
        this, [this] { editCommand(0); });
    connect(item(edit, "mnuEditCopy", tr("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), true), &QAction::triggered,
        this, [this] { editCommand(1); });
    connect(item(edit, "mnuEditPaste", tr("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), true), &QAction::triggered,
        this, [this] { editCommand(2); });
    edit->addSeparator();
    item(edit, "mnuEditFind", tr("&Find"), QKeySequence(QStringLiteral("Ctrl+F")), false);
    item(edit, "mnuEditReplace", tr("R&eplace"), QKeySequence(QStringLiteral("Ctrl+E")), false);
    edit->addSeparator();
    item(edit, "mnuEditUndo", tr("&Undo"), QKeySequence(), false);
    item(edit, "mnuEditRedo", tr("&Redo"), QKeySequence(), false);
    item(edit, "mnuEditRecordMacro", tr("Record &Macro"), QKeySequence(), false);

    m_menus << file << edit << SharedMenus::buildToolsMenu(this, SharedMenus::WindowKind::ParameterDialog)
            << SharedMenus::buildEnvironmentMenu(this, SharedMenus::WindowKind::ParameterDialog)
            << SharedMenus::buildWindowMenu(this, SharedMenus::WindowKind::ParameterDialog)
            << SharedMenus::buildHelpMenu(this, SharedMenus::WindowKind::ParameterDialog);
    MenuKeys::install(this, m_menus);
}

void fBindParms::editCommand(int which)
{
    auto *box = qobject_cast<QLineEdit *>(focusWidget());
    if (!box)
        return;
    if (which == 2) {
        if (!box->isReadOnly())
            box->insert(QApplication::clipboard()->text());
        return;
    }
    if (!box->hasSelectedText())
        return;
    QApplication::clipboard()->setText(box->selectedText());
    if (which == 0 && !box->isReadOnly())
        box->del();
}

void fBindParms::Show()
{
    if (MainFrame) {
        QMdiSubWindow *sub = MainFrame->addChild(this);
        sub->setWindowFlags(sub->windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        sub->show();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        show();
    }
    if (m_numParms > 0)
        m_bindData[0]->setFocus();
}

void fBindParms::ParmsSetup(const AdoCommandPtr &cmd)
{
    AdoParameters &params = cmd->Parameters();
    m_numParms = params.Count();

    m_parmSet = AdoRecordset::create();
    AdoFields &f = m_parmSet->Fields();
    f.Append(QStringLiteral("ParmNum"), adSmallInt, 0, adFldUnspecified);
    f.Append(QStringLiteral("Name"), adVariant, 0, adFldUnspecified);
    f.Append(QStringLiteral("Type"), adInteger, 0, adFldUnspecified);
    f.Append(QStringLiteral("TextType"), adVariant, 0, adFldUnspecified);
    f.Append(QStringLiteral("NumericScale"), adInteger, 0, adFldUnspecified);
    f.Append(QStringLiteral("Precision"), adInteger, 0, adFldUnspecified);
    f.Append(QStringLiteral("Size"), adInteger, 0, adFldUnspecified);
    f.Append(QStringLiteral("Value"), adVariant, 0, adFldIsNullable);
    f.Append(QStringLiteral("ReturnVal"), adVariant, 0, adFldIsNullable);
    m_parmSet->Open();
    for (int i = 0; i < m_numParms; ++i) {
        const AdoParameter &p = params.Item(i);
        m_parmSet->AddNew();
        f.Item(QStringLiteral("ParmNum")).setValue(qint16(i));
        f.Item(QStringLiteral("Name")).setValue(p.Name());
        f.Item(QStringLiteral("Type")).setValue(p.Type());
        f.Item(QStringLiteral("TextType")).setValue(AdoHelpers::decodeType(p.Type()));
        f.Item(QStringLiteral("NumericScale")).setValue(p.NumericScale());
        f.Item(QStringLiteral("Precision")).setValue(p.Precision());
        f.Item(QStringLiteral("Size")).setValue(qint32(p.Size()));
        f.Item(QStringLiteral("Value")).setValue(AdoHelpers::TypeDefault(p.Type()));
        m_parmSet->Update();
    }

    // The last bound values come back when the parameters are alike.
    const AdoRecordsetPtr lastBound = Session::instance().recall().LastBoundParms;
    if (lastBound && lastBound->State() != adStateClosed && lastBound->RecordCount() == m_numParms && m_numParms > 0) {
        lastBound->MoveFirst();
        m_parmSet->MoveFirst();
        while (!m_parmSet->Eof() && !lastBound->Eof()) {
            if (m_parmSet->Fields().Item(QStringLiteral("Type")).Value().toInt()
                == lastBound->Fields().Item(QStringLiteral("Type")).Value().toInt()) {
                m_parmSet->Fields()
                    .Item(QStringLiteral("Value"))
                    .setValue(lastBound->Fields().Item(QStringLiteral("Value")).Value());
                m_parmSet->Update();
            }
            m_parmSet->MoveNext();
            lastBound->MoveNext();
        }
    }

    m_parmGrid.clear();
    for (int i = 0; i < m_numParms; ++i)
        m_parmGrid << QVariantList { QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant() };

    m_filling = true;
    if (m_numParms > 6) {
        m_pS->show();
        m_pS->setMinimum(0);
        m_pS->setMaximum(m_numParms - Lines);
        m_pS->setValue(0);
    } else {
        m_pS->hide();
        for (int k = Lines - 1; k >= m_numParms; --k) {
            m_parm[k]->hide();
            m_dataType[k]->hide();
            m_nullable[k]->hide();
            m_length[k]->hide();
            m_pScale[k]->hide();
            m_bindData[k]->hide();
        }
    }
    m_topParm = 0;
    setWindowTitle(
        QStringLiteral("Statement Requires ") + QString::number(m_numParms) + QStringLiteral(" bind parameters"));
    m_filling = false;

    m_parmSet->MoveFirst();
    for (int i = 0; i < m_numParms; ++i) {
        const AdoParameter &p = params.Item(i);
        const bool numeric = AdoHelpers::isNumericType(p.Type());
        QVariantList &row = m_parmGrid[i];
        row[0] = i + 1;
        row[1] = AdoHelpers::DecodeADODataType(p.Type());
        row[2] = (p.Attributes() & adParamNullable) != 0 ? QStringLiteral("Y") : QStringLiteral("N");
        row[3] = numeric ? qlonglong(p.Precision()) : qlonglong(p.Size());
        row[4] = numeric ? p.NumericScale() : 0;
        const QVariant value = m_parmSet->Fields().Item(QStringLiteral("Value")).Value();
        row[5] = i >= Lines && omb::isDbNull(value) ? QVariant(BindValue::NullKeyword) : value;
        m_parmSet->MoveNext();
    }
    for (int k = 0; k <= qMin(m_numParms - 1, Lines - 1); ++k)
        showLine(k, k, true);

    Rent = false;
    m_lastLine = 0;
    IAMDone = false;
}

void fBindParms::ProcParmsSetup(const AdoCommandPtr &cmd, qint32 nr)
{
    ParmsSetup(cmd);
    m_numParms = qMin<qint32>(nr, m_numParms);
    for (int i = 0; i < m_numParms; ++i) {
        const AdoParameter &p = cmd->Parameters().Item(i);
        QString word;
        switch (p.Type()) {
        case 2:
            word = QStringLiteral("Smallint");
            break;
        case 3:
            word = QStringLiteral("Integer");
            break;
        case 4:
            word = QStringLiteral("Float");
            break;
        case 5:
            word = QStringLiteral("Double");
            break;
        case 7:
        case 133:
            word = QStringLiteral("Date");
            break;
        case 14:
            word = QStringLiteral("Decimal");
            break;
        case 129:
            word = QStringLiteral("Char");
            break;
        case 131:
            word = QStringLiteral("Numeric");
            break;
        case 134:
            word = QStringLiteral("Time");
            break;
        case 135:
            word = QStringLiteral("Timestamp");
            break;
        case 200:
            word = QStringLiteral("Varchar");
            break;
        default:
            ErrDisplay::ErrDisp(QStringLiteral("Program Error"),
                QStringLiteral("Unhandeled type encountered. Type: ") + QString::number(p.Type()), QString(),
                QString());
            return;
        }
        m_parmGrid[i][1] = word;
        m_parmGrid[i][3] = (p.Type() == 129 || p.Type() == 200) ? qlonglong(p.Size()) : qlonglong(p.Precision());
        m_parmGrid[i][4] = p.NumericScale();
    }
    for (int k = 0; k <= qMin(m_numParms - 1, Lines - 1); ++k)
        showLine(k, k, false);
}

void fBindParms::showLine(int line, int row, bool nullAsKeyword)
{
    const QVariantList &r = m_parmGrid.at(row);
    m_parm[line]->setText(r[0].toString());
    m_dataType[line]->setText(r[1].toString());
    m_nullable[line]->setText(r[2].toString());
    m_length[line]->setText(r[3].toString());
    m_pScale[line]->setText(r[4].toString());
    const QVariant v = r[5];
    m_bindData[line]->setText(nullAsKeyword || !omb::isDbNull(v) ? BindValue::displayText(v) : QString());
}

void fBindParms::RePaintME()
{
    if (m_numParms <= Lines)
        return;
    for (int k = 0; k < Lines; ++k)
        showLine(k, m_topParm + k, true);
}

void fBindParms::pS_Change(int value)
{
    if (m_filling)
        return;
    m_topParm = qint16(value);
    RePaintME();
}

void fBindParms::bindDataChanged(int line, const QString &text)
{
    const int row = m_topParm + line;
    if (row >= 0 && row < m_parmGrid.size())
        m_parmGrid[row][5] = text;
}

void fBindParms::bindDataGotFocus(int k)
{
    m_bindData[k]->selectAll();
    if (Rent)
        return;
    if (m_pS->isVisible() && m_pS->value() < m_pS->maximum() && k == 0 && m_lastLine == Lines - 1) {
        Rent = true;
        m_pS->setValue(m_pS->value() + 1);
        m_bindData[Lines - 1]->setFocus();
        QCoreApplication::processEvents();
        Rent = false;
    } else if (m_pS->isVisible() && k == Lines - 1 && m_pS->value() > 0 && m_lastLine == 0) {
        Rent = true;
        m_pS->setValue(m_pS->value() - 1);
        m_bindData[0]->setFocus();
        QCoreApplication::processEvents();
        Rent = false;
    }
}

bool fBindParms::eventFilter(QObject *watched, QEvent *event)
{
    const int k = int(m_bindData.indexOf(static_cast<QLineEdit *>(watched)));
    if (k >= 0) {
        if (event->type() == QEvent::FocusIn) {
            bindDataGotFocus(k);
        } else if (event->type() == QEvent::FocusOut) {
            m_lastLine = qint16(k);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void fBindParms::Command1_Click()
{
    QList<QVariant> values;
    m_parmSet->MoveFirst();
    for (int i = 0; i < m_numParms; ++i) {
        const QVariant cell = m_parmGrid[i][5];
        const QString t = cell.typeId() == QMetaType::QString ? cell.toString() : BindValue::displayText(cell);
        const int type = m_parmSet->Fields().Item(QStringLiteral("Type")).Value().toInt();
        QVariant value;
        QString message;
        if (!BindValue::convert(type, m_parmGrid[i][3].toLongLong(), t, i + 1, &value, &message)) {
            ErrDisplay::ErrDisp(QStringLiteral("Input Error"), message, QString(), QString());
            return;
        }
        values << value;
        m_parmSet->MoveNext();
    }
    m_parmSet->MoveFirst();
    for (const QVariant &v : values) {
        m_parmSet->Fields().Item(QStringLiteral("Value")).setValue(v);
        m_parmSet->Update();
        m_parmSet->MoveNext();
    }
    ParmsLoaded = true;
    IAMDone = true;
    QPointer<fBindParms> self(this);
    emit ParamertsBound(m_parmSet);
    if (self)
        Unload();
}

void fBindParms::setHandlers(std::function<void(const AdoRecordsetPtr &)> bound, std::function<void()> canceled)
{
    // A later pair replaces the earlier one.
    disconnect(m_boundHandler);
    disconnect(m_canceledHandler);
    if (bound)
        m_boundHandler = connect(this, &fBindParms::ParamertsBound, this, std::move(bound));
    if (canceled)
        m_canceledHandler = connect(this, &fBindParms::ParametersCanceled, this, std::move(canceled));
}

void fBindParms::Command2_Click()
{
    const QString title = MainFrame ? MainFrame->windowTitle() : QStringLiteral("Ombrix Enterprise");
    const auto answer = UserPrompt::current().ask({ .text = QStringLiteral("Cancel executing this statement?"),
        .title = title,
        .buttons = UserPrompt::Ok | UserPrompt::Cancel,
        .icon = UserPrompt::Icon::Question });
    if (answer != UserPrompt::Ok)
        return;
    IAMDone = true;
    QPointer<fBindParms> self(this);
    emit ParametersCanceled();
    if (self)
        Unload();
}

void fBindParms::reject()
{
    Command2_Click();
}

void fBindParms::Unload()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void fBindParms::closeEvent(QCloseEvent *event)
{
    if (!IAMDone) {
        // Closed by its close box: the run is dropped, and its starter hears of it.
        IAMDone = true;
        emit ParametersCanceled();
    }
    ParmsLoaded = false;
    IAMDone = true;
    Caller.reset();
    event->accept();
}
