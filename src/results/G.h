#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class AdoField;
class AdoProperties;
namespace omb {
class FlexGrid;
}

// The property sheet: a small window whose grid PG lists what the result
// window asks about its data: an ADO object's properties, a field's
// attributes, a recordset's fields (from which each field's properties and
// attributes open in further sheets) or a bound parameter set.
//
// Property, attribute and parameter lists each get a new sheet; the field list
// uses one program-wide sheet, refilled by every use and made again after the
// user closed it. A sheet keeps the recordset it lists, so its clicks work after
// the result window is gone.
class G : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { None, PropertyList, AttributeList, FieldList, ParameterList };

    explicit G(QWidget *parent = nullptr);
    ~G() override;

    // The program-wide sheet of the field lists.
    static G *fieldListSheet();

    // The entries of a Properties collection; does not show the sheet.
    void DecodeProperties(const AdoProperties &properties);
    // One row per label under the heading "Description"; does not show the sheet.
    void ShowFieldAttributes(const QStringList &labels);
    // Caption "Recordset Properties"; one row per field; shows the sheet.
    void ShowFields(const AdoRecordsetPtr &rs);
    // Caption "Parameters"; one row per record; shows the sheet. Raises what
    // reading the recordset raises (a closed recordset included).
    void ShowParameters(const AdoRecordsetPtr &rs);

    // Into the frame (when there is one), visible.
    void showSheet();

    Kind sheetKind() const { return m_kind; }
    omb::FlexGrid *grid() const { return m_pg; }
    // The in-memory recordset the property list is bound to.
    const AdoRecordsetPtr &propertyRecordset() const { return m_myRs; }
    const AdoRecordsetPtr &listedRecordset() const { return m_listed; }
    // A click on a cell of PG, as the user's.
    void PG_Click(int row, int col);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The field and parameter lists: an emptied grid of the columns, and after
    // the rows a fixed heading, widths and the window's size, shown.
    void startList(const AdoRecordsetPtr &rs, const QString &caption, Kind kind, int columns);
    void endList(int rowTwips, const std::function<int(int)> &designWidth);
    // Window sizes in twips, the height limited to the screen's less 3000 when it does not fit.
    void setSizeTwips(int width, int height, bool screenLimit);

    omb::FlexGrid *m_pg;
    AdoRecordsetPtr m_myRs;
    AdoRecordsetPtr m_listed;
    Kind m_kind = Kind::None;
};
