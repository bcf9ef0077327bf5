#pragma once
#include "CatalogPointers.h"
#include "FCClass1.h"
#include "FlowChart.h"
#include "FlowNode.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

// One table of the ER diagram drawn as nodes of the flowchart control: a frame
// the size of the box, a header naming library, table and description, and a row
// per listed column. The inner nodes move with the frame. The box keeps anchor
// sites evenly spaced round its frame, numbered clockwise from the top left,
// where relation links start and end; BestSite picks the free site that faces a
// point, moved aside when that site and its neighbours carry links already.
// The header is keyed by the frame's key and "|", a row by that and its column
// name. Positions and sizes are twips.
class TableBox : public QObject
{
    Q_OBJECT
public:
    explicit TableBox(QObject *parent = nullptr);
    ~TableBox() override;

    bool OnlyShowKeys = true;
    qint32 FIELD_HEIGHT;
    qint32 HEADER_HEIGHT;
    qint32 FIELD_OFFSET;
    qint32 CHARWIDTH;
    qint32 MaxLen = 0;
    qint32 nsx = 0, nsy = 0, nst = 0;
    qint32 Xl = 0, xc = 0, xh = 0, dx = 0;
    qint32 yl = 0, yc = 0, yh = 0, dy = 0;
    qint32 PixelX;
    qint32 PixelY;
    bool ShowQualName = false;

    FCClass1 *FCObj() const { return m_fcObj; }
    FlowChart *Fc() const;
    TableDefPtr TD() const { return m_td; }
    FlowNode *Tnode() const { return m_tnode; }
    FlowNode *HeaderNode() const { return m_header; }
    QList<FlowNode *> Cnodes() const;

    FlowNode *GetCnode(const QString &columnName) const;
    FlowNode *ColNode(int position) const;
    void UnDrawContent();
    // Forgets the control and the table; removes nothing from the control.
    void Clear();
    void Setup(FCClass1 *fca, const TableDefPtr &tda, double x, double y, double cx, double cy, bool onlyKeys,
        bool qualName, const QString &key);
    void DoCoordinates();
    qint32 GetSide(double xt, double yt) const;
    void TagSite(qint32 n);
    void UnTagSite(qint32 n);
    qint32 BestSite(double xt, double yt) const;
    qint32 ClosestSite(double xt, double yt) const;
    void ClearSites();
    void RedrawContent();
    void UnBoldAll();
    void MarkPK();
    // Every row when no list is given; names without a row are passed over.
    void SetColumnColor(const std::optional<QStringList> &list, qint32 winColor);
    bool HasMoved() const;
    qint32 SiteX(qint32 n) const { return m_siteX.empty() ? 0 : m_siteX[size_t(SiteIndex(n))]; }
    qint32 SiteY(qint32 n) const { return m_siteY.empty() ? 0 : m_siteY[size_t(SiteIndex(n))]; }
    qint32 SiteSide(qint32 n) const { return m_siteSide.empty() ? 0 : m_siteSide[size_t(SiteIndex(n))]; }
    double SiteWeight(qint32 n) const { return m_siteWeight.empty() ? 0 : m_siteWeight[size_t(SiteIndex(n))]; }
    qint32 SiteIndex(qint32 n) const { return nst == 0 ? 0 : (nst + (n % nst)) % nst; }

private:
    FlowNode *NewNode(double left, double top, double width, double height, const QString &key);
    QList<ColDefPtr> listedColumns() const;
    void DrawHeader();
    void DrawColumns(const ColDefPtr &column, int position);
    void tie(FlowNode *inner);
    void follow(FlowNode *moved);
    void addWeight(qint32 n, double sign);

    QPointer<FCClass1> m_fcObj;
    TableDefPtr m_td;
    QPointer<FlowNode> m_tnode;
    QPointer<FlowNode> m_header;
    QList<QPointer<FlowNode>> m_cnodes;
    QHash<QString, int> m_cnodeIndex;
    QHash<FlowNode *, QPointF> m_lastPos;
    bool m_following = false;
    std::vector<qint32> m_siteX, m_siteY, m_siteSide;
    std::vector<double> m_siteWeight;
};
