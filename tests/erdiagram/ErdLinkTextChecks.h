#pragma once
#include "FlowChart.h"
#include "FlowLink.h"
#include "FlowNode.h"

#include <gtest/gtest.h>

namespace ErdTestHelpers {

// Every link text is shown whole: inside the drawing, over no node's text and no
// other link's text.
inline void expectLinkTextsClear(const FlowChart *chart)
{
    QList<FlowLink *> labelled;
    for (FlowLink *l : chart->links())
        if (!l->isHidden() && !l->text().isEmpty())
            labelled << l;
    for (FlowLink *l : labelled) {
        const QRectF r = l->labelRect();
        ASSERT_FALSE(r.isEmpty()) << l->key().toStdString();
        EXPECT_GE(r.left(), 0);
        EXPECT_GE(r.top(), 0);
        for (FlowNode *n : chart->nodes())
            EXPECT_FALSE(n->textInkRect().intersects(r))
                << l->text().toStdString() << " covers " << n->text().toStdString();
        for (FlowLink *o : labelled)
            EXPECT_TRUE(o == l || !o->labelRect().intersects(r))
                << l->text().toStdString() << " overlaps " << o->text().toStdString();
    }
}

} // namespace ErdTestHelpers
