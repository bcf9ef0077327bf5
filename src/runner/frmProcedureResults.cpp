#include "frmProcedureResults.h"

#include "BindValue.h"
#include "FlexGrid.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombRuntime/Twips.h>

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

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

// The widest a column grows for its longest value: a value of hundreds of
// characters would otherwise take the window's width from the columns after it.
// A value cut there shows whole in its tooltip.
constexpr int MaxColumnTwips = 2880;

// The tooltip of a cut value, fitted to the width of the screen: Qt wraps a tip
// only at blanks, so a long value without them would run past the screen's
// edge. Each line of the value is broken where it reaches the width, at a blank
// where there is one, anywhere else otherwise, and the text goes in as rich
// text with every blank kept, so that no value is read as markup and no line is
// wrapped again.
QString fittedTip(const QString &value, const QFont &font, int width)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetrics metrics(font);
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Tabs as blanks to the next multiple of eight, as the tip shows them,
        // so that the width measured is the width shown.
        for (qsizetype tab = line.indexOf(QLatin1Char('\t')); tab >= 0; tab = line.indexOf(QLatin1Char('\t'), tab))
            line.replace(tab, 1, QString(8 - tab % 8, QLatin1Char(' ')));
        const qsizetype before = lines.size();
        QTextLayout layout(line, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            QString part = line.mid(l.textStart(), l.textLength());
            // The layout lets blanks hang past the width; the tip would show them.
            while (part.endsWith(QLatin1Char(' ')) && metrics.horizontalAdvance(part) > width)
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
        if (lines.size() == before)
            lines << QString();
    }
    return Qt::convertFromPlainText(lines.join(QLatin1Char('\n')), Qt::WhiteSpacePre);
}

// What a tooltip takes around its text: the label's frame and margin on either
// side and the rich text's document margin, with a little to spare.
int tipChrome(const QWidget *widget)
{
    const int frame = widget->style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, widget);
    return 2 * (frame + 1 + int(QTextDocument().documentMargin()) + 1) + 4;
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
    m_lblResultSets = label(this, "lblResultSets", QString());
    m_lblResultSets->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblResultSets->setTextFormat(Qt::PlainText);
    m_lblResultSets->hide();
    m_lblWarnings = label(this, "lblWarnings", QString());
    m_lblWarnings->setWordWrap(true);
    m_lblWarnings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblWarnings->setTextFormat(Qt::PlainText);
    m_lblWarnings->hide();
    m_cmdReadOn = new QPushButton(tr("&Read On"), this);
    m_cmdReadOn->setObjectName(QStringLiteral("cmdReadOn"));
    m_cmdReadOn->setToolTip(tr("Reads the rest of the result set the next ones wait behind, as Fetch Remaining "
                               "Records does; the next result set opens at its end"));
    m_cmdReadOn->hide();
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
    buttons->addWidget(m_cmdReadOn);
    buttons->addWidget(m_command1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(timings);
    layout->addSpacing(px(90));
    layout->addWidget(label8);
    layout->addWidget(m_gridOutParms, 1);
    layout->addWidget(m_lblResultSets);
    layout->addWidget(m_lblWarnings);
    layout->addLayout(buttons);

    m_gridOutParms->setFixedCols(0);
    m_gridOutParms->setRows(1);
    m_gridOutParms->setCols(0);
    m_gridOutParms->setAllowUserResizing(1);
    m_gridOutParms->setMinimumSize(px(3000), px(1305));
    m_command1->setMinimumWidth(px(1245));
    m_command1->setDefault(true);
    m_gridOutParms->viewport()->installEventFilter(this);
    connect(m_cmdReadOn, &QPushButton::clicked, this, [this] {
        // Held here: the read may take the key away while it runs.
        if (const std::function<void()> readOn = m_readOn)
            readOn();
    });
    connect(m_command1, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void frmProcedureResults::showWarnings(const QStringList &warnings)
{
    m_lblWarnings->setText(
        warnings.isEmpty() ? QString() : tr("Warnings:") + QLatin1Char('\n') + warnings.join(QLatin1Char('\n')));
    setTextColor(m_lblWarnings, QColor(255, 0, 0));
    m_lblWarnings->setVisible(!warnings.isEmpty());
}

void frmProcedureResults::showResultSets(const QStringList &lines)
{
    m_lblResultSets->setText(
        lines.isEmpty() ? QString() : tr("Result Sets:") + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    m_lblResultSets->setVisible(!lines.isEmpty());
    // The lines come after the window took its size: it grows to show them.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        const int wanted = sub->sizeHint().height();
        if (sub->height() < wanted)
            sub->resize(sub->width(), wanted);
    } else if (isWindow() && height() < sizeHint().height()) {
        resize(width(), sizeHint().height());
    }
}

void frmProcedureResults::offerReadOn(std::function<void()> readOn)
{
    m_readOn = std::move(readOn);
    m_cmdReadOn->setVisible(bool(m_readOn));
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

int frmProcedureResults::columnsWidth() const
{
    int columns = 0;
    for (int c = 0; c < m_gridOutParms->cols(); ++c)
        columns += m_gridOutParms->columnWidth(c);
    return columns;
}

void frmProcedureResults::narrowColumnsTo(int available)
{
    const int n = m_gridOutParms->cols();
    if (n == 0 || columnsWidth() <= available)
        return;
    // No column narrower than its heading; the widest ones give up their width
    // first, all down to one common limit, the largest that lets them all fit.
    const QFontMetrics fm(m_gridOutParms->horizontalHeader()->font());
    // A heading's width as the grid measures it.
    const int margin = m_gridOutParms->textMargin() + 8;
    std::vector<int> widths(static_cast<std::size_t>(n));
    std::vector<int> floors(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        widths[std::size_t(c)] = m_gridOutParms->columnWidth(c);
        floors[std::size_t(c)]
            = std::min(widths[std::size_t(c)], fm.horizontalAdvance(m_gridOutParms->textMatrix(0, c)) + margin);
    }
    const auto total = [&](int limit) {
        int sum = 0;
        for (std::size_t i = 0; i < widths.size(); ++i)
            sum += std::max(floors[i], std::min(widths[i], limit));
        return sum;
    };
    int low = 0;
    int high = *std::max_element(widths.begin(), widths.end());
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (total(mid) <= available)
            low = mid;
        else
            high = mid - 1;
    }
    for (int c = 0; c < n; ++c) {
        const int w = std::max(floors[std::size_t(c)], std::min(widths[std::size_t(c)], low));
        if (w != widths[std::size_t(c)])
            m_gridOutParms->setColWidth(c, int(omb::pixelsToTwips(w) + 0.5));
    }
}

void frmProcedureResults::fitToGrid()
{
    QWidget *window = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    QRect room;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && sub->mdiArea())
        room = sub->mdiArea()->viewport()->rect();
    else if (QScreen *screen = window->screen())
        room = screen->availableGeometry();
    const int scrollBar = m_gridOutParms->verticalScrollBar()->sizeHint().width();
    if (!room.isEmpty()) {
        // What the window around the grid's cells takes of the room.
        const int around = window->width() - m_gridOutParms->viewport()->width();
        narrowColumnsTo(room.width() - around - scrollBar);
    }
    const int wanted = columnsWidth() + 2 * m_gridOutParms->frameWidth() + scrollBar;
    const int extra = wanted - m_gridOutParms->viewport()->width() - 2 * m_gridOutParms->frameWidth();
    if (extra <= 0)
        return;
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
    for (int c = 0; c < m_gridOutParms->cols(); ++c)
        if (m_gridOutParms->colWidth(c) > MaxColumnTwips)
            m_gridOutParms->setColWidth(c, MaxColumnTwips);
    if (isVisible())
        fitToGrid();
}

QString frmProcedureResults::cellToolTip(const QPoint &viewportPos) const
{
    const QModelIndex index = m_gridOutParms->indexAt(viewportPos);
    if (!index.isValid())
        return QString();
    const int row = index.row() + m_gridOutParms->fixedRows();
    const QString text = m_gridOutParms->textMatrix(row, index.column());
    // Only a value the column cuts needs its tooltip.
    const QFontMetrics fm(m_gridOutParms->font());
    if (fm.horizontalAdvance(text) + m_gridOutParms->textMargin() <= m_gridOutParms->columnWidth(index.column()))
        return QString();
    return text;
}

bool frmProcedureResults::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_gridOutParms->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = cellToolTip(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QWidget *viewport = m_gridOutParms->viewport();
            const QScreen *screen = QGuiApplication::screenAt(help->globalPos());
            if (!screen)
                screen = viewport->screen();
            const int width = screen->geometry().width() - tipChrome(viewport);
            QToolTip::showText(help->globalPos(), fittedTip(tip, QToolTip::font(), width), viewport,
                m_gridOutParms->visualRect(m_gridOutParms->indexAt(help->pos())));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
