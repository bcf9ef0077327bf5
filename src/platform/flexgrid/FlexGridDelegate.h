#pragma once
#include <QStyledItemDelegate>

namespace omb {

class FlexGrid;

// Draws the grid's cells (line styles, colour swatches, the outline tree) and
// makes the editors: a line edit, a drop-down list, or a text with a button.
// Committing an edit goes through the grid so that its validate and after-edit
// notifications run.
class FlexGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FlexGridDelegate(FlexGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    bool eventFilter(QObject *object, QEvent *event) override;
    // The text an open editor holds.
    static QString editorText(QWidget *editor);
    static void setEditorText(QWidget *editor, const QString &text);

    // Width the outline tree takes in front of a cell's text, and the swatch.
    static constexpr int OutlineIndent = 12;
    static constexpr int SwatchWidth = 17;
    // The colour a cell's text names: "&H00BBGGRR&", a decimal Windows colour,
    // a negative value for a system colour. Invalid when the text names none.
    static QColor swatchColor(const QString &text);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QRect outlineBox(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QRect checkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    FlexGrid *m_grid;
};

} // namespace omb
