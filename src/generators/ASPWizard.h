#pragma once
#include "AspPageSettings.h"
#include "IPageWizard.h"
#include "aspFields.h"

#include <QHash>
#include <QWidget>

#include <memory>

class CodeWindow;
class ColorPicker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace omb {
class FlexGrid;
}

// "Generate an Active Server Page": leads from one prepared statement and its
// open result through three pages (global page settings with the parameters'
// request fields and defaults; the choice and order of the fields to show; the
// layout of each chosen field) to a page written into a new code window. Next
// on the last page writes the page again every time.
//
// The statement runner's page command makes one per use (IPageWizard); the
// window holds the command and the result until it is closed.
class ASPWizard : public QWidget, public IPageWizard
{
    Q_OBJECT
public:
    explicit ASPWizard(QWidget *parent = nullptr);
    ~ASPWizard() override;

    // The page command's window: registered at start-up.
    static void registerWindow(QObject *owner = nullptr);
    // The connection text a new wizard offers, from the settings store.
    static QString defaultConnectionText();

    // --- IPageWizard
    void SetupPage(const AdoCommandPtr &cmd, const AdoRecordsetPtr &rs) override { Setup(cmd, rs); }
    void Show() override;

    void Setup(const AdoCommandPtr &cmd, const AdoRecordsetPtr &rs);
    void ClearFP();
    void ClearTG();
    // Writes the page from the current settings into a new code window.
    CodeWindow *WriteAspPage();
    // What the page is written from.
    AspPageSettings pageSettings() const;

    qint16 PageStep() const { return m_pageStep; }
    // The settings of every field of the result, by name (without regard to case).
    std::shared_ptr<aspFields> field(const QString &name) const;
    const QList<std::shared_ptr<aspFields>> &printFields() const { return m_printFields; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGlobalsPage();
    void buildChoosePage();
    void buildLayoutPage();
    void fillParameterGrid();
    void showPage(qint16 step);
    void cmdNextClick();
    void cmdPrevClick();
    void leaveFieldPage();
    void cmdSelectAllClick();
    void cmdMoveUpClick();
    void cmdMoveDownClick();
    void fieldPropsDblClick();
    void tgDblClick();
    void layoutCellChanged();
    void loadFieldSettings();
    void StoreFieldSettings();
    bool IsFieldSelected(const QString &name) const;
    void copyRow(omb::FlexGrid *from, int fromRow, omb::FlexGrid *to, int toRow);
    std::shared_ptr<aspFields> layoutField(int col) const;

    AdoCommandPtr m_pageCommand;
    AdoRecordsetPtr m_pageRecordset;
    QList<std::shared_ptr<aspFields>> m_allFields;
    QHash<QString, std::shared_ptr<aspFields>> m_byName;
    QList<std::shared_ptr<aspFields>> m_printFields;
    qint16 m_pageStep = -1;
    int m_layoutCol = -1;

    QStackedWidget *m_pages;
    QGroupBox *m_frmGlobals;
    QCheckBox *m_cbCSSInclude;
    QLineEdit *m_CSSName;
    QLineEdit *m_txtDSNString;
    QLineEdit *m_txtPageTitle;
    omb::FlexGrid *m_gParms;

    QGroupBox *m_frmChoose;
    omb::FlexGrid *m_fieldPRops;
    omb::FlexGrid *m_TG;
    QPushButton *m_cmdMoveUp;
    QPushButton *m_cmdSelectAll;
    QPushButton *m_cmdMoveDown;

    QGroupBox *m_frmLayout;
    omb::FlexGrid *m_DSPg;
    QLineEdit *m_Heading;
    QLineEdit *m_txtFormatDisplayLength;
    QLineEdit *m_HTMLTag;
    QCheckBox *m_cbNoWrap;
    QCheckBox *m_cbBold;
    QCheckBox *m_cbItalic;
    QComboBox *m_Alignment;
    QComboBox *m_Valign;
    QLineEdit *m_FontName;
    QPushButton *m_cmdSetFont;
    QGroupBox *m_frmNumbers;
    QCheckBox *m_TotalColumn;
    QCheckBox *m_ParenNegatives;
    QCheckBox *m_ColorNegatives;
    QCheckBox *m_GroupDigits;
    QCheckBox *m_LeadingZeros;
    QLineEdit *m_Decimals;
    QLabel *m_label7;
    ColorPicker *m_NegativeColor;

    QPushButton *m_cmdPrev;
    QPushButton *m_cmdNext;
};
