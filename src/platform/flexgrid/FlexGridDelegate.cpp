/*
 * Paints the grid's cells and supplies their editors, reading line styles, swatch columns and the
 * outline column from the grid's model. paint fills the background, draws the standard item with
 * its rect pushed right past the outline indent and swatch, then overlays the swatch, the outline
 * box and the grid lines. sizeHint adds the same widths. createEditor picks the editor kind from
 * the cell's effective combo list, and editorText and setEditorText read and write every kind it
 * makes. setModelData sends text through the grid's commitEdit, and editorEvent turns clicks on
 * the outline box or check indicator into grid calls.
 */
#include "FlexGridDelegate.h"

#include "FlexGrid.h"
#include <ombRuntime/WinColor.h>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

namespace omb {

using namespace flex;

namespace {

// A style that is in both this list and drawsVertical draws full borders. A Horz form appears only
// here, and a Vert form only in drawsVertical.
bool drawsHorizontal(int style)
{
    switch (style) {
    case GridFlat:
    case GridInset:
    case GridRaised:
    case GridFlatHorz:
    case GridInsetHorz:
    case GridRaisedHorz:
    case GridSkipHorz:
    case GridExplorer:
    case GridExcel:
        return true;
    default:
        return false;
    }
}

bool drawsVertical(int style)
{
    switch (style) {
    case GridFlat:
    case GridInset:
    case GridRaised:
    case GridFlatVert:
    case GridInsetVert:
    case GridRaisedVert:
    case GridSkipVert:
    case GridExplorer:
    case GridExcel:
        return true;
    default:
        return false;
    }
}

// Groups styles by look: 1 for inset, 2 for raised, and 0 for every other style. drawGridLines
// picks its pen colours from this group.
int family(int style)
{
    switch (style) {
    case GridInset:
    case GridInsetHorz:
    case GridInsetVert:
        return 1;
    case GridRaised:
    case GridRaisedHorz:
    case GridRaisedVert:
        return 2;
    default:
        return 0;
    }
}

// Edges lie on the cell rectangle itself. Flat styles draw only the bottom and right edges, in the
// given colour. Inset draws bottom and right light with top and left dark; raised swaps the two,
// giving a sunken or raised look.
void drawGridLines(QPainter *p, const QRect &r, int style, const QColor &flat, const QPalette &pal)
{
    if (style == GridNone)
        return;
    const int fam = family(style);
    const QColor dark = pal.color(QPalette::Dark);
    const QColor light = pal.color(QPalette::Light);
    // save and restore keep the pen changes from leaking into later painting with the same
    // painter.
    p->save();
    if (drawsHorizontal(style)) {
        p->setPen(fam == 0 ? flat : (fam == 1 ? light : dark));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        if (fam != 0) {
            p->setPen(fam == 1 ? dark : light);
            p->drawLine(r.topLeft(), r.topRight());
        }
    }
    if (drawsVertical(style)) {
        p->setPen(fam == 0 ? flat : (fam == 1 ? light : dark));
        p->drawLine(r.topRight(), r.bottomRight());
        if (fam != 0) {
            p->setPen(fam == 1 ? dark : light);
            p->drawLine(r.topLeft(), r.bottomLeft());
        }
    }
    p->restore();
}

} // namespace

FlexGridDelegate::FlexGridDelegate(FlexGrid *grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

QColor FlexGridDelegate::swatchColor(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return QColor();
    qint64 value = 0;
    bool ok = false;
    // For the hex form, the "&H" prefix and an optional trailing '&' are stripped. The 32-bit
    // value is read unsigned and then cast to signed, so "&H80000005&" becomes negative and takes
    // the system-colour branch with index 5.
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.endsWith(QLatin1Char('&')))
            t.chop(1);
        value = qint64(qint32(t.toUInt(&ok, 16)));
    } else {
        // Decimal text is read as is; a negative decimal also selects a system colour.
        value = t.toLongLong(&ok);
    }
    if (!ok)
        return QColor();
    if (value < 0) {
        // System colours are named by their index in the low byte.
        const QPalette pal = QApplication::palette();
        // Only the low byte chooses the palette role, and any index not listed falls back to the
        // window colour.
        switch (value & 0xFF) {
        case 5:
            return pal.color(QPalette::Base);
        case 8:
            return pal.color(QPalette::Text);
        case 13:
            return pal.color(QPalette::Highlight);
        case 14:
            return pal.color(QPalette::HighlightedText);
        case 15:
            return pal.color(QPalette::Button);
        case 18:
            return pal.color(QPalette::ButtonText);
        default:
            return pal.color(QPalette::Window);
        }
    }
    // Non-negative values are read by fromWinColor as a packed colour.
    return fromWinColor(quint32(value));
}

void FlexGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Cells keep their own colours when selected only through the highlight; the
    // check indicator is kept for boolean columns whose text is hidden.
    option->textElideMode = Qt::ElideRight;
    // In a row one line high, top and bottom put a text a few pixels off the
    // numbers beside it: every cell sits centred. A taller row keeps its codes,
    // so that its cells read from their first line.
    if (option->rect.height() < 2 * option->fontMetrics.lineSpacing()
        && (option->displayAlignment & (Qt::AlignTop | Qt::AlignBottom)))
        option->displayAlignment = (option->displayAlignment & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter;
    // Laying out a long value costs by its length, not by what shows: no
    // character is narrower than a pixel, so a prefix as long as the cell is
    // wide shows the same, elided.
    const qsizetype shown = qsizetype(std::max(option->rect.width(), 0)) + 64;
    // Only the option's copy of the text is cut; the model's value is untouched. For example, a
    // 100-pixel-wide cell keeps at most 164 characters.
    if (option->text.size() > shown)
        option->text.truncate(shown);
}

// Gives the expand/collapse box only for subtotal rows in the outline column, and an empty rect
// elsewhere. The box sits (level+1) indents plus 2 pixels in, so level 0 starts 14 pixels in and
// the clamped floor level -1 starts 2 pixels in.
QRect FlexGridDelegate::outlineBox(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FlexGridModel *m = m_grid->gridModel();
    if (m->outlineBar() == OutlineBarNone || index.column() != m->outlineCol()
        || !index.data(FlexGridModel::SubtotalRole).toBool())
        return QRect();
    const int level = std::max(-1, index.data(FlexGridModel::OutlineLevelRole).toInt());
    const int x = option.rect.left() + (level + 1) * OutlineIndent + 2;
    const int size = 9;
    // The box is centred vertically. For a 20-pixel cell at top 0, center().y() is 9, so the box
    // spans pixels 5 to 13.
    return QRect(x, option.rect.center().y() - size / 2, size, size);
}

QRect FlexGridDelegate::checkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // The option is rebuilt here so the indicator rect uses the same state as paint. editorEvent
    // hit-tests clicks against this rect.
    initStyleOption(&opt, index);
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
}

void FlexGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const FlexGridModel *m = m_grid->gridModel();
    const int row = m->gridRow(index);
    const int col = index.column();
    const QWidget *w = opt.widget;
    QStyle *style = w ? w->style() : QApplication::style();

    const QRect box = outlineBox(opt, index);
    int indent = 0;
    if (m->outlineBar() != OutlineBarNone && col == m->outlineCol()) {
        const bool sub = index.data(FlexGridModel::SubtotalRole).toBool();
        // Plain rows indent one step. Subtotal rows indent level+2 steps, past their box: level 0
        // text starts 24 pixels in, clear of the box at pixels 14 to 22.
        const int level = sub ? std::max(-1, index.data(FlexGridModel::OutlineLevelRole).toInt()) : 0;
        indent = sub ? (level + 2) * OutlineIndent : OutlineIndent;
    }
    // Swatches go only in data rows; fixed rows of a swatch column show text alone.
    const bool swatch = m->colSwatch(col) && row >= m->fixedRows();

    // The background is filled over the whole cell before the rect is narrowed. It is then cleared
    // from the option so drawControl does not paint it again over the shifted rect.
    if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(opt.rect, opt.backgroundBrush);
    opt.backgroundBrush = QBrush();
    // Moving the left edge makes room for the outline and the swatch. The overlays below still use
    // the unshifted option.rect.
    opt.rect.adjust(indent + (swatch ? SwatchWidth : 0), 0, 0, 0);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    if (swatch) {
        const QColor c = swatchColor(index.data(Qt::EditRole).toString());
        if (c.isValid()) {
            // The swatch is 14 pixels wide inside the 17-pixel SwatchWidth strip, inset 2 pixels
            // from the top and 3 from the bottom.
            const QRect r(QPoint(option.rect.left() + 2, option.rect.top() + 2),
                QPoint(option.rect.left() + 15, option.rect.bottom() - 3));
            painter->save();
            painter->fillRect(r, c);
            painter->setPen(Qt::black);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
    if (box.isValid()) {
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->fillRect(box, option.palette.color(QPalette::Base));
        // Shrinking the rect by one keeps the one-pixel outline inside the filled box.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        const int cy = box.center().y();
        painter->drawLine(box.left() + 2, cy, box.right() - 2, cy);
        // A minus is always drawn, and a vertical stroke turns it into a plus when the row is
        // collapsed.
        if (index.data(FlexGridModel::CollapsedRole).toBool())
            painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        painter->restore();
    }

    const bool fixedCell = index.data(FlexGridModel::FixedCellRole).toBool();
    QColor lineColor = m->gridColor();
    // Without an explicit grid colour, the palette's mid tone is used for flat lines.
    if (!lineColor.isValid())
        lineColor = option.palette.color(QPalette::Mid);
    // Lines are drawn last over the full cell rect. Fixed cells use their own line style.
    drawGridLines(painter, option.rect, fixedCell ? m->gridLinesFixed() : m->gridLines(), lineColor, option.palette);
}

QSize FlexGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    const FlexGridModel *m = m_grid->gridModel();
    if (m->colSwatch(index.column()))
        s.rwidth() += SwatchWidth;
    if (m->outlineBar() != OutlineBarNone && index.column() == m->outlineCol())
        s.rwidth() += (std::max(0, index.data(FlexGridModel::OutlineLevelRole).toInt()) + 2) * OutlineIndent;
    return s;
}

QWidget *FlexGridDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FlexGridModel *m = m_grid->gridModel();
    const int row = m->gridRow(index);
    const int col = index.column();
    // A combo list set on the grid overrides the column's own list.
    const QString list = m_grid->effectiveComboList(row, col);
    QWidget *editor = nullptr;
    // A list of "..." gives a text with a button: a frame holds a line edit and a tool button, and
    // focus is passed to the line edit. The button reports the row and column captured when the
    // editor was made.
    if (list == QLatin1String("...")) {
        auto *frame = new QWidget(parent);
        frame->setObjectName(QStringLiteral("flexEditFrame"));
        frame->setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *line = new QLineEdit(frame);
        line->setObjectName(QStringLiteral("flexEditText"));
        line->setFrame(false);
        auto *button = new QToolButton(frame);
        button->setObjectName(QStringLiteral("flexCellButton"));
        button->setText(QStringLiteral("..."));
        layout->addWidget(line, 1);
        layout->addWidget(button);
        frame->setFocusProxy(line);
        FlexGrid *grid = m_grid;
        connect(button, &QToolButton::clicked, grid, [grid, row, col] { grid->emitCellButtonClick(row, col); });
        editor = frame;
    } else if (list.isEmpty() && m_grid->editMultiLine()) {
        auto *lines = new QPlainTextEdit(parent);
        lines->setObjectName(QStringLiteral("flexEditLines"));
        lines->setFrameShape(QFrame::NoFrame);
        lines->setTabChangesFocus(true);
        editor = lines;
    } else if (!list.isEmpty()) {
        bool free = false;
        // parseComboList also reports whether free text is allowed, which makes the combo
        // editable.
        const auto items = FlexGridModel::parseComboList(list, &free);
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("flexComboEditor"));
        combo->setEditable(free);
        for (const auto &item : items)
            combo->addItem(item.text, item.value);
        // createEditor is const, but the lambda must emit the delegate's signals, hence the cast.
        auto *self = const_cast<FlexGridDelegate *>(this);
        // Picking an item ends the edit, as a drop-down list cell does.
        connect(combo, &QComboBox::activated, self, [self, combo](int) {
            // Committing and then closing on activation makes picking an item end the edit at
            // once.
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
        });
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setObjectName(QStringLiteral("flexEditText"));
        line->setFrame(false);
        editor = line;
    }
    Q_UNUSED(option);
    // The grid is told about each new editor so editText, setEditText and finishEditing can reach
    // it.
    m_grid->noteEditor(editor);
    return editor;
}

void FlexGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString raw = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The cell text is matched first against item data, then against item text. Unmatched text
        // goes into an editable combo; a fixed combo keeps its current item.
        int i = combo->findData(raw);
        if (i < 0)
            i = combo->findText(raw);
        if (i >= 0)
            combo->setCurrentIndex(i);
        else if (combo->isEditable())
            combo->setEditText(raw);
        return;
    }
    setEditorText(editor, raw);
    // For the button frame, the inner line edit gets its text selected.
    if (auto *line = editor->findChild<QLineEdit *>(); line && !qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
}

void FlexGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    Q_UNUSED(model);
    // The model argument is not used. The text goes through commitEdit, so validateEdit can cancel
    // or change it before it is stored.
    m_grid->commitEdit(m_grid->gridModel()->gridRow(index), index.column(), editorText(editor));
}

void FlexGridDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index);
    // Editors cover the whole cell, including any outline indent or swatch strip.
    editor->setGeometry(option.rect);
}

QString FlexGridDelegate::editorText(QWidget *editor)
{
    if (!editor)
        return QString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int i = combo->currentIndex();
        // An editable combo whose typed text differs from the current item's text returns the
        // typed text. Otherwise the item's data is returned rather than its shown text, so
        // value/text lists store the value.
        if (combo->isEditable() && (i < 0 || combo->currentText() != combo->itemText(i)))
            return combo->currentText();
        return i >= 0 ? combo->itemData(i).toString() : QString();
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *lines = qobject_cast<QPlainTextEdit *>(editor))
        return lines->toPlainText();
    // The last case is the button frame, read through its child line edit.
    if (auto *line = editor->findChild<QLineEdit *>())
        return line->text();
    return QString();
}

void FlexGridDelegate::setEditorText(QWidget *editor, const QString &text)
{
    if (!editor)
        return;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        int i = combo->findData(text);
        if (i < 0)
            i = combo->findText(text);
        if (i >= 0)
            combo->setCurrentIndex(i);
        else if (combo->isEditable())
            combo->setEditText(text);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
        return;
    }
    if (auto *lines = qobject_cast<QPlainTextEdit *>(editor)) {
        lines->setPlainText(text);
        lines->selectAll();
        return;
    }
    if (auto *line = editor->findChild<QLineEdit *>())
        line->setText(text);
}

bool FlexGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A multi-line edit: Shift+Enter breaks the line, Enter alone ends the edit as in a one-line cell.
    auto *lines = qobject_cast<QPlainTextEdit *>(object);
    // Only key presses reaching a plain-text editor are handled here; all other events go to the
    // base filter.
    if (lines && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier) {
                lines->insertPlainText(QStringLiteral("\n"));
            } else {
                emit commitData(lines);
                emit closeEditor(lines, QAbstractItemDelegate::SubmitModelCache);
            }
            // Returning true consumes the key so the editor does not also insert its own line
            // break.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool FlexGridDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    Q_UNUSED(model);
    const FlexGridModel *m = m_grid->gridModel();
    const int row = m->gridRow(index);
    const int col = index.column();
    const bool checkable = index.flags() & Qt::ItemIsUserCheckable;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        const QPoint pos = me->position().toPoint();
        const QRect box = outlineBox(option, index);
        // The hit area reaches 2 pixels past the box on each side. Release toggles collapse. Press
        // is passed on to the view, while release and double-click are consumed, so a double click
        // on the box opens no editor.
        if (box.isValid() && box.adjusted(-2, -2, 2, 2).contains(pos)) {
            if (event->type() == QEvent::MouseButtonRelease)
                m_grid->setCollapsed(row, !m->isCollapsed(row));
            return event->type() != QEvent::MouseButtonPress;
        }
        // Check cells work the same way. The toggle goes through the grid so beforeEdit and
        // afterEdit fire.
        if (checkable && checkRect(option, index).contains(pos)) {
            if (event->type() == QEvent::MouseButtonRelease)
                m_grid->toggleCheck(row, col);
            return event->type() != QEvent::MouseButtonPress;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Space or Select toggles a check cell from the keyboard.
        if (checkable && (ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Select)) {
            m_grid->toggleCheck(row, col);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace omb
