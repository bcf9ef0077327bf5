#pragma once
#include "IGridDesigner.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ColorPicker;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
namespace omb {
class FlexGrid;
}

// "Grid Designer": shapes the grid report of one result window (column
// headings, formats, alignments, hidden and merged columns; grouping levels;
// aggregates; colours, line styles, heading lines, outline, aggregate
// position, merge mode, fixed first column). Everything is edited in the
// designer's own controls and reaches the window's report only on "&Configure
// Grid!"; "Cancel", Esc and the close box leave the report as it was.
class frmGridDesigner : public QWidget, public IGridDesigner
{
    Q_OBJECT
public:
    explicit frmGridDesigner(QWidget *parent = nullptr);
    ~frmGridDesigner() override;

    // --- IGridDesigner
    void Setup(QWidget *callingWindow, const std::shared_ptr<ombGridReport> &report, omb::FlexGrid &grid,
        std::function<void()> configured, std::function<void()> dying) override;
    void Show() override;
    QObject *qobject() override { return this; }

    // "&Configure Grid!": writes every setting into the report, tells the
    // window and closes.
    void Command1_Click();
    // "Cancel".
    void Command3_Click();

    // Drops as the drag from "Available Fields" ends; false when refused.
    bool dropOnGroups(const QString &field);
    bool dropOnAggregates(const QString &field);
    // Double click removal, after asking; false when refused or declined.
    bool removeGroupRow(int row);
    bool removeAggregateRow(int row);

    omb::FlexGrid *gridFormat() const { return m_format; }
    omb::FlexGrid *groupsGrid() const { return m_groups; }
    omb::FlexGrid *aggregatesGrid() const { return m_aggregates; }

    static const QStringList &MergeTypeNames();
    static const QStringList &LineStyleNames();
    static const QStringList &AlignmentNames();
    static QString AlignmentChoiceList();
    static QString TotalTypeList();
    // "&H" and eight upper-case hexadecimal digits and "&".
    static QString ColorText(qint32 color);
    // The colour a cell's text denotes ("&H..." hexadecimal, else decimal); nothing when none.
    static std::optional<qint32> ColorValue(const QString &text);
    // The position of an alignment name, -1 for none.
    static int AlignmentCode(const QString &text);

signals:
    void GridConfig();
    void Dying();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildFormatTab(QWidget *tab);
    void buildGroupsTab(QWidget *tab);
    void buildColorsTab(QWidget *tab);
    void fillFormatGrid();
    void formatBeforeEdit(int row, int col, bool *cancel);
    void formatAfterEdit(int row, int col);
    void headerLinesChanged(int lines);
    void appendGroupRow(
        const QString &field, int sort, const QString &caption, qint32 fore, qint32 back, bool bold, bool dropped);
    void paintGroupColors(int row);
    void groupsBeforeEdit(int row, int col, bool *cancel);
    void groupsAfterEdit(int row, int col);
    void groupsCellButton(int row, int col);
    void aggregatesBeforeEdit(int row, int col, bool *cancel);
    bool isField(const QString &name) const;
    bool hasGroupRow(const QString &field) const;
    bool hasAggregateRow(const QString &field) const;
    void StoreSettings();
    void finish();

    std::shared_ptr<ombGridReport> m_report;
    QPointer<QWidget> m_callingWindow;
    QPointer<omb::FlexGrid> m_grid;
    std::function<void()> m_configured;
    std::function<void()> m_dying;
    bool m_dyingRaised = false;
    // Format grid cells edited here (row, column): only these reach their fields.
    QSet<QPair<int, int>> m_editedCells;

    QTabWidget *m_tabs;
    omb::FlexGrid *m_format;
    QSpinBox *m_headerLines;
    QRadioButton *m_subtotalAbove;
    QRadioButton *m_subtotalBelow;
    QCheckBox *m_outline;
    QCheckBox *m_firstFixed;
    QComboBox *m_mergeType;
    QListWidget *m_available;
    omb::FlexGrid *m_groups;
    omb::FlexGrid *m_aggregates;
    ColorPicker *m_detailFore;
    ColorPicker *m_detailBackAlt;
    ColorPicker *m_detailBack;
    ColorPicker *m_fixedFore;
    ColorPicker *m_fixedBack;
    ColorPicker *m_totalFore;
    ColorPicker *m_totalBack;
    QComboBox *m_gridLines;
    QComboBox *m_gridLinesFixed;
    QPushButton *m_configure;
    QPushButton *m_cancel;
};
