/*
 * Lays a fixed-height heading line over a stock list that fills the rest, both on the skin's
 * surface colour. The constructor does the wiring: it keeps the rows, builds the headings, then
 * hands the list a copy of the rows and the quote dependencies. A tap on a row goes straight to
 * openQuoteRow, without passing through a method of this view.
 */
#include "app/quotes/quotationmoreview.h"

#include "app/quotes/quotationcontent.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace app {
namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(12));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
    l->setPalette(pal);
    return l;
}

} // namespace

QuotationMoreView::QuotationMoreView(MineChooseList rows, QuoteListDeps deps, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows))
{
    // The list and its viewport take the surface colour from here, in the dark skin too.
    SkinMgr::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, SkinMgr::surface());
        pal.setColor(QPalette::Base, SkinMgr::surface());
        setPalette(pal);
    });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 0, 8, 0);
    hl->setSpacing(0);
    hl->addWidget(heading(QStringLiteral("名称"), header));
    hl->addStretch(1);
    hl->addWidget(heading(QStringLiteral("价格"), header));
    hl->addSpacing(26);
    // Seen from the right edge, the margin of 8, this column of 60 and the gap of 26 make the
    // price heading end 94 pixels in, whatever the width of its text.
    QLabel* change = heading(QStringLiteral("涨跌"), header);
    change->setFixedWidth(60);
    change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(change);
    col->addWidget(header);

    StocksItemList::Options o;
    o.showTrend = false;
    o.showAddButton = false;
    o.subscribeVisibleRows = true;
    o.deps = std::move(deps);
    o.onItemTap = [](const MineChooseRef& r) { openQuoteRow(*r, true); };
    // The list shares a const copy, so m_rows stays this view's own and rows() keeps answering
    // from it.
    m_list = new StocksItemList(std::make_shared<const MineChooseList>(m_rows), o, this);
    col->addWidget(m_list, 1);
}

void QuotationMoreView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
}

} // namespace app
