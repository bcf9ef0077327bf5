#pragma once
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPointer>

class FlowNode;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

// "Node Properties": the look, data and flags of one diagram node. It is bound
// to the node it was opened on: "Ok" writes into that node, whichever window is
// active by then, and tells the user when the node has gone meanwhile.
class frmPropNode : public QDialog
{
    Q_OBJECT
public:
    // What the dialog writes into the node.
    struct Values
    {
        int shape = 1;
        int orientation = 0;
        int alignment = 7;
        int autoSize = 0;
        int drawStyle = 0;
        int picturePosition = 0;
        double drawWidth = 1;
        bool transparent = false, hidden = false, selectable = true, logical = false, moveable = true, sizeable = false,
             xScrollable = false, yScrollable = false, marked = false;
        quint32 fillColor = 16777215, drawColor = 0, foreColor = 0;
        QString text, tag, key, toolTip;
        qint64 userData = 0;
        QFont font;
        QImage picture;
    };

    explicit frmPropNode(FlowNode *node, QWidget *parent = nullptr);

    FlowNode *node() const { return m_node; }
    // The values as the dialog shows them now.
    Values values() const;
    // Shown modal on a tab, from 0.
    int Display(int tab);
    static int shapeCodeAt(int position) { return position < 16 ? position : position + 34; }
    static int shapePosition(int code) { return code >= 50 ? code - 34 : code; }
    static Values read(const FlowNode &node);
    static void write(FlowNode &node, const Values &v);

    QTabWidget *tabs() const { return m_tabs; }
    // VB's Val: the leading number of a text, 0 when it does not start with one.
    static double val(const QString &text);

signals:
    // The node was written; false when it had gone.
    void applied(bool written);

private:
    void load(const Values &v);
    void chooseColor(QLabel *swatch);
    void chooseFont();
    void choosePicture();
    void ok();
    static void setSwatch(QLabel *swatch, quint32 winColor);
    static quint32 swatchColor(const QLabel *swatch);

    QPointer<FlowNode> m_node;
    QTabWidget *m_tabs;
    QComboBox *m_shape, *m_orientation, *m_alignment, *m_autoSize, *m_drawStyle, *m_picturePosition;
    QLineEdit *m_drawWidth;
    QList<QCheckBox *> m_flags;
    QLabel *m_fill, *m_draw, *m_fore;
    QPlainTextEdit *m_text;
    QLineEdit *m_tag, *m_key, *m_tooltip, *m_userData;
    QCheckBox *m_marked;
    QLabel *m_fontSample;
    QLabel *m_picture;
    QImage m_image;
    QString m_pictureFile;
};
