/*
 * Lays out a symbol's name and code on the left and its price, percent and change on the right,
 * and keeps the numbers current from QuoteHub. The subscription callback stores a matching quote
 * in m_quote through setState and calls showQuote, which rebuilds the three texts and their
 * colour. The text methods fall back to zero while m_quote is empty. A skin change recolours only
 * the name and code.
 */
#include "app/alerts/assetheaderwidget.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {

QLabel* headerLabel(const QFont& font, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(font);
    return l;
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// Negative values already carry their sign from QString::number, so only the plus is added; with 2
// decimals 1.5 becomes +1.50 and 0 becomes +0.00.
QString signedNumber(double v, int decimals)
{
    const QString text = QString::number(v, 'f', decimals);
    return v >= 0 ? QStringLiteral("+") + text : text;
}

} // namespace

AssetHeaderWidget::AssetHeaderWidget(const MarketCategoryMo& symbol, const QString& fullCode, QWidget* parent)
    : QWidget(parent), chart::BaseState(this), m_symbol(symbol), m_fullCode(fullCode)
{
    setObjectName(QStringLiteral("assetHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = headerLabel(FontTable::uiFont(15, 500), this);
    m_name->setText(symbol.cn.isEmpty() ? symbol.code : symbol.cn);
    m_code = headerLabel(FontTable::uiFont(12), this);
    m_code->setText(symbol._displayCode());
    names->addWidget(m_name);
    names->addWidget(m_code);
    row->addLayout(names);
    row->addStretch(1);
    m_price = headerLabel(FontTable::digitFont(18, 600), this);
    m_percent = headerLabel(FontTable::digitFont(14), this);
    m_change = headerLabel(FontTable::digitFont(14), this);
    for (QLabel* l : {m_price, m_percent, m_change}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(l);
    }
    initState();
    m_sub = QuoteHub::instance().subscribe(m_fullCode, this, [this](const QuoteMo& q) {
        // A quote naming another symbol is dropped, but one with an empty fullCode is accepted as
        // belonging to this subscription.
        if (q.fullCode != m_fullCode && !q.fullCode.isEmpty())
            return;
        setState([this, q] {
            m_quote = q;
            showQuote();
        });
    });
    // The last quote heard, so the numbers are there before the next tick.
    m_quote = QuoteHub::instance().last(m_fullCode);
    SkinMgr::follow(this, [this] { applySkin(); });
    // Needed even when the hub has no last quote: the labels then show zeros, for example 0.00,
    // +0.00% and +0.00 for a symbol with 2 decimals.
    showQuote();
}

QString AssetHeaderWidget::priceText() const { return QString::number(m_quote ? m_quote->price : 0.0, 'f', m_symbol.decimal); }

QString AssetHeaderWidget::percentText() const
{
    return signedNumber(m_quote ? m_quote->changePercent : 0.0, 2) + QLatin1Char('%');
}

QString AssetHeaderWidget::changeText() const { return signedNumber(m_quote ? m_quote->change : 0.0, m_symbol.decimal); }

QColor AssetHeaderWidget::numberColor() const
{
    // Zero, and so a missing quote, takes the rise colour, matching the plus that signedNumber
    // puts before zero.
    const double change = m_quote ? m_quote->change : 0.0;
    return QColor::fromRgba(change >= 0 ? kRise : kFall);
}

void AssetHeaderWidget::showQuote()
{
    m_price->setText(priceText());
    m_percent->setText(percentText());
    m_change->setText(changeText());
    for (QLabel* l : {m_price, m_percent, m_change})
        setLabelColor(l, numberColor());
}

void AssetHeaderWidget::applySkin()
{
    setLabelColor(m_name, SkinMgr::onSurface());
    setLabelColor(m_code, SkinMgr::onSurfaceLow());
}

} // namespace app
