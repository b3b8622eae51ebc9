/*
 * Builds a row of labels and buttons for the current symbol, fills it with the live quote and
 * hides pieces until it fits the cell. A quote change reaches showQuote, which updates the
 * existing labels, whereas symbol, option and skin changes go through rebuild, which replaces the
 * row. Both end in fit, which measures the pieces, asks foldFor what to hide and applies the
 * answer. The controller has to exist before rebuild, or the row stays empty. Clicks are watched
 * through an event filter on the header and its children.
 */
#include "app/chart/cell/chartpanelheader.h"

#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/onelinetext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace app::chart {

namespace {

QLabel* digitLabel(const QString& text, double size, int weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(FontTable::digitFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// The down arrow asset turned to point right.
class RightArrow : public QWidget {
public:
    explicit RightArrow(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // With the origin at the centre, the square from -6 to 6 turns in place. Qt rotates
        // clockwise, so 270 degrees takes down to right.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(270);
        SvgIcon::paint(p, QStringLiteral("assets/svg/svg_down_arrow.svg"), QRectF(-6, -6, 12, 12));
    }
};

} // namespace

ChartPanelHeader::ChartPanelHeader(Options options, QWidget* parent)
    : QWidget(parent), BaseState(this), ChartParamsMixin(this), m_options(std::move(options))
{
    setFixedHeight(kHeight);
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    initState();
    // The controller comes before the skin hookup, because rebuild leaves the row empty without
    // one.
    initQuoteController();
    SkinMgr::follow(this, [this] { rebuild(); });
    // The fold reads the cell's width: a cell shown or resized later folds the row again,
    // even where the header's own size stays the same.
    if (parent)
        parent->installEventFilter(this);
}

ChartPanelHeader::~ChartPanelHeader()
{
    ChartPanelHeader::dispose();
}

void ChartPanelHeader::initQuoteController()
{
    m_controller = std::make_unique<FocusQuoteController>(static_cast<BaseState*>(this), m_options.quoteHolderKey,
                                                          QStringLiteral("PANEL_QUOTE"));
    m_controller->attach();
    // A quote changes the row's texts; it builds nothing.
    connect(m_controller.get(), &FocusQuoteController::primaryQuoteChanged, this, [this] { setState([this] { showQuote(); }); });
    syncQuoteSubscriptionIfNeeded();
}

void ChartPanelHeader::syncQuoteSubscriptionIfNeeded()
{
    if (m_controller)
        m_controller->sync(fullCode());
}

void ChartPanelHeader::setQuoteHolderKey(const QString& key)
{
    if (key == m_options.quoteHolderKey)
        return;
    m_options.quoteHolderKey = key;
    // The old controller is disposed before its replacement is made. While the state is not
    // mounted no replacement is made, and a rebuild then gives an empty row.
    if (m_controller)
        m_controller->dispose();
    m_controller.reset();
    if (mounted())
        initQuoteController();
    setState([this] { rebuild(); });
}

void ChartPanelHeader::setShowDetailEntry(bool show)
{
    if (show == m_options.showDetailEntry)
        return;
    m_options.showDetailEntry = show;
    setState([this] { rebuild(); });
}

void ChartPanelHeader::didUpdateWidget()
{
    BaseState::didUpdateWidget();
    syncQuoteSubscriptionIfNeeded();
    setState([this] { rebuild(); });
}

void ChartPanelHeader::dispose()
{
    if (m_controller)
        m_controller->dispose();
    m_controller.reset();
    BaseState::dispose();
}

QString ChartPanelHeader::fullCode() const
{
    const MarketCategoryMo symbol = getMarketCategory();
    return symbol.code.isEmpty() ? QString() : symbol.fullCode();
}

QString ChartPanelHeader::nameText() const
{
    const MarketCategoryMo symbol = getMarketCategory();
    return symbol.cn.isEmpty() ? symbol.code : symbol.cn;
}

QString ChartPanelHeader::priceText() const
{
    const double price = m_controller && m_controller->primaryQuote() ? m_controller->primaryQuote()->price : 0;
    // Written as a negation so that NaN gives the dashes too, like zero and negative prices.
    // percentText and showQuote compare against this exact text.
    if (!(price > 0))
        return QStringLiteral("--");
    return QString::number(price, 'f', getMarketCategory().decimal);
}

QString ChartPanelHeader::percentText() const
{
    if (priceText() == QStringLiteral("--"))
        return {};
    // A price other than the dashes proves that the controller and the quote exist, so no check is
    // needed here. The plus comes from change, and a negative percent brings its own minus: change
    // 0 with 0 percent gives +0.00%.
    const QuoteMo& q = *m_controller->primaryQuote();
    return (q.change >= 0 ? QStringLiteral("+") : QString()) + QString::number(q.changePercent, 'f', 2) + QStringLiteral("%");
}

QColor ChartPanelHeader::quoteColor() const
{
    const double change = m_controller && m_controller->primaryQuote() ? m_controller->primaryQuote()->change : 0;
    return QColor::fromRgba(change >= 0 ? kRise : kFall);
}

// Moves the subscription on a later event loop turn, not inside the row update that noticed the
// new symbol. The flag merges calls made before the timer fires into one sync, which reads the
// symbol again, so the latest one counts.
void ChartPanelHeader::queueSyncIfSymbolMoved()
{
    const QString code = fullCode();
    if (m_controller && !code.isEmpty() && code != m_controller->primaryCode() && !m_syncQueued) {
        m_syncQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_syncQueued = false;
            if (mounted())
                syncQuoteSubscriptionIfNeeded();
        });
    }
}

void ChartPanelHeader::showQuote()
{
    // There are no labels to fill before the first full rebuild; rebuild calls back here once they
    // exist.
    if (!m_price) {
        rebuild();
        return;
    }
    queueSyncIfSymbolMoved();
    const QString price = priceText();
    const bool none = price == QStringLiteral("--");
    m_price->setText(price);
    m_price->setFont(FontTable::digitFont(18, none ? 400 : 600));
    const QColor color = none ? SkinMgr::onSurfaceLow() : quoteColor();
    for (QLabel* label : {m_price.data(), m_percent.data()}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    }
    m_percent->setText(none ? QString() : percentText());
    m_percent->setVisible(!none && m_fold.showPercent);
    const int gap = none || !m_fold.showPercent ? 0 : 8;
    // changeSize does not tell the layout, so the invalidate is needed for the new gap to take
    // effect.
    if (m_quoteGap->sizeHint().width() != gap) {
        m_quoteGap->changeSize(gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_row->layout()->invalidate();
    }
    fit();
}

// Drops pieces in a fixed order and stops at the first total that fits. Take name 80, nameMin 45,
// arrow 16, code 50, price 60, percent 55, detail 52 and detailArrowOnly 26: the sum is 297. With
// 200 available, hiding code and percent leaves 192, which fits.
ChartPanelHeader::Fold ChartPanelHeader::foldFor(const FoldWidths& w)
{
    Fold f;
    int need = w.name + w.code + w.price + w.percent + w.detail;
    if (need <= w.available)
        return f;
    f.showCode = false;
    need -= w.code;
    if (need <= w.available)
        return f;
    f.showPercent = false;
    need -= w.percent;
    if (need <= w.available)
        return f;
    if (w.detail > 0) {
        f.showDetailText = false;
        need -= w.detail - w.detailArrowOnly;
        if (need <= w.available)
            return f;
    }
    // The price is what a cell is watched for: the name gives up its end, then the symbol
    // button its arrow, then the focus cell its detail entry (the single layout still opens
    // the detail), before the price goes.
    int cut = need;
    // A nameMin of 0 skips both the name cut and the arrow step. With the same widths and 130
    // available, need is 166 here; the cut name brings it to 131 and the hidden arrow to 115,
    // which fits.
    if (w.nameMin > 0) {
        // min keeps the saving from going negative: a one-character name is narrower than its form
        // with the ellipsis.
        cut -= w.name - std::min(w.name, w.nameMin);
        if (cut <= w.available)
            return f;
        if (w.arrow > 0) {
            f.showArrow = false;
            cut -= w.arrow;
            if (cut <= w.available)
                return f;
        }
    }
    if (w.detail > 0) {
        f.showDetail = false;
        cut -= w.detailArrowOnly;
        if (cut <= w.available)
            return f;
    }
    // Too narrow even for the cut name and the price: the row keeps its controls instead.
    f.showArrow = true;
    // Arrow and detail arrow return in place of the price; code, percent and detail text stay
    // hidden. With the same widths and 80 available, the total without arrow and detail is still
    // 89, while the cut name with its arrow and the detail arrow need 45 + 26 = 71. Nothing checks
    // that this last state fits.
    f.showDetail = true;
    f.showPrice = false;
    return f;
}

void ChartPanelHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}

void ChartPanelHeader::fit()
{
    // Resize events can come before the first row exists, and a rebuild without a controller
    // leaves no labels.
    if (!m_row || !m_name || !m_price || !m_percent)
        return;
    FoldWidths w;
    // What the cell gives the header, not what the row's pieces would push it to.
    const QWidget* cell = parentWidget();
    // A hidden or zero-width cell gives no usable limit, so the header's own width serves until
    // the event filter sees the cell shown or resized.
    w.available = cell && cell->isVisible() && cell->width() > 0 ? std::min(width(), cell->contentsRect().width()) : width();
    // The symbol button: its padding, the name, and the arrow when it has one.
    const QFontMetrics nameMetrics(FontTable::uiFont(14, 600));
    // This is 25 with a tap handler and 1 without. The 8 is the button's left and right padding of
    // 4, and 4 + 12 is the arrow box; rebuild sets these sizes, so both places have to change
    // together.
    const int nameChrome = 1 + (m_options.onSymbolTap ? 8 + 4 + 12 : 0);
    w.name = nameMetrics.horizontalAdvance(nameText()) + nameChrome;
    w.nameMin = nameMetrics.horizontalAdvance(nameText().left(1) + QStringLiteral("…")) + nameChrome;
    w.arrow = m_arrow ? 4 + 12 : 0;
    w.code = m_code ? QFontMetrics(FontTable::uiFont(12, 600)).horizontalAdvance(getMarketCategory()._displayCode()) + 1 + 4 : 0;
    w.price = QFontMetrics(m_price->font()).horizontalAdvance(m_price->text()) + 2;
    // Without a price the text is empty, and the percent then takes no width and stays hidden
    // whatever the fold allows.
    const bool hasPercent = !m_percent->text().isEmpty();
    w.percent = hasPercent ? QFontMetrics(m_percent->font()).horizontalAdvance(m_percent->text()) + 2 + 8 : 0;
    w.detail = m_detail ? kDetailWidth + 4 : 0;
    w.detailArrowOnly = m_detail ? kDetailArrowWidth + 4 : 0;
    const Fold f = foldFor(w);
    // Whether each piece is set to show, not whether it is on screen: a row rebuilt while the
    // cell is hidden has every piece off screen, and would otherwise keep them all once shown.
    const auto shown = [](const QWidget* w) { return !w->isHidden(); };
    // An equal fold is not enough to stop here: after a rebuild m_fold still holds the earlier
    // result while the new widgets do not reflect it yet, so each piece is compared as well.
    if (f == m_fold && m_code && shown(m_code) == f.showCode && (!m_arrow || shown(m_arrow) == f.showArrow) && shown(m_percent) == (f.showPrice && f.showPercent && hasPercent)
        && (!m_detailText || shown(m_detailText) == f.showDetailText) && (!m_detail || shown(m_detail) == f.showDetail)
        && shown(m_price) == f.showPrice)
        return;
    m_fold = f;
    if (m_detail && m_detailText) {
        m_detailText->setVisible(f.showDetailText);
        // The fixed width has to shrink with the text, because foldFor counts the entry at its
        // arrow-only width once the text is gone.
        m_detail->setFixedWidth(f.showDetailText ? kDetailWidth : kDetailArrowWidth);
        m_detail->setVisible(f.showDetail);
    }
    if (m_detailGap)
        m_detailGap->changeSize(m_detail && f.showDetail ? 4 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (m_code) {
        m_code->setVisible(f.showCode);
        if (m_codeGap)
            m_codeGap->setVisible(f.showCode);
    }
    if (m_arrow)
        m_arrow->setVisible(f.showArrow);
    m_price->setVisible(f.showPrice);
    m_percent->setVisible(f.showPrice && f.showPercent && hasPercent);
    const int gap = f.showPrice && f.showPercent && hasPercent ? 8 : 0;
    if (m_quoteGap && m_quoteGap->sizeHint().width() != gap)
        m_quoteGap->changeSize(gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_row->layout()->invalidate();
}

void ChartPanelHeader::rebuild()
{
    const MarketCategoryMo symbol = getMarketCategory();
    queueSyncIfSymbolMoved();
    // Cleared before the old row goes: the two spacers are plain pointers into its layout and
    // would dangle, and the widget pointers would keep seeing the old row until its deferred
    // deletion.
    m_price = nullptr;
    m_percent = nullptr;
    m_quoteGap = nullptr;
    m_name = nullptr;
    m_code = nullptr;
    m_codeGap = nullptr;
    m_arrow = nullptr;
    m_detail = nullptr;
    m_detailText = nullptr;
    m_detailGap = nullptr;
    if (m_row) {
        // A tap inside the old row may be what rebuilds it; it goes on the next turn.
        layout()->removeWidget(m_row);
        m_row->hide();
        m_row->setParent(nullptr);
        m_row->deleteLater();
    }
    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("headerRow"));
    layout()->addWidget(m_row);
    if (!m_controller)
        return;
    auto* line = new QHBoxLayout(m_row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);

    // Symbol section.
    auto* symbolBox = new QWidget;
    auto* symbolLine = new QHBoxLayout(symbolBox);
    symbolLine->setContentsMargins(0, 0, 0, 0);
    symbolLine->setSpacing(0);
    auto* name = new OneLineText(nameText(), MyTextStyle{14, 600, std::nullopt}, [] { return SkinMgr::onSurface(); }, symbolBox);
    name->setObjectName(QStringLiteral("symbolName"));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    symbolLine->addWidget(name);
    m_name = name;
    // A fixed-width box, not a layout spacing, so the gap folds away with the code.
    auto* codeGap = new QWidget(symbolBox);
    codeGap->setFixedWidth(4);
    symbolLine->addWidget(codeGap);
    m_codeGap = codeGap;
    auto* shownCode = new OneLineText(symbol._displayCode(), MyTextStyle{12, 600, std::nullopt}, [] { return SkinMgr::onSurfaceLow(); }, symbolBox);
    shownCode->setObjectName(QStringLiteral("symbolCode"));
    shownCode->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    symbolLine->addWidget(shownCode);
    m_code = shownCode;
    // Without a tap handler the symbol is plain text in the row: m_arrow stays null and fit counts
    // no arrow or padding.
    if (m_options.onSymbolTap) {
        // The gap and the arrow in one box, so they fold away together.
        auto* arrow = new QWidget(symbolBox);
        auto* arrowLine = new QHBoxLayout(arrow);
        arrowLine->setContentsMargins(4, 0, 0, 0);
        arrowLine->setSpacing(0);
        arrowLine->addWidget(new TintedSvgIcon(QStringLiteral("assets/mono_svg/down_03.svg"), SkinMgr::onSurfaceLow(), QSize(12, 12)));
        arrow->setFixedWidth(4 + 12);
        symbolLine->addWidget(arrow);
        m_arrow = arrow;
        HoverLightContainer::Options o;
        o.height = 28;
        o.padding = {4, 0, 4, 0};
        o.onTap = m_options.onSymbolTap;
        auto* button = new HoverLightContainer(symbolBox, o);
        button->setObjectName(QStringLiteral("symbolButton"));
        line->addWidget(button);
    } else {
        line->addWidget(symbolBox);
    }
    line->addStretch(1);

    // Quote section: the percent and its gap stand aside while there is no price.
    m_price = digitLabel(QString(), 18, 400, SkinMgr::onSurfaceLow(), m_row);
    m_price->setObjectName(QStringLiteral("price"));
    line->addWidget(m_price);
    m_quoteGap = new QSpacerItem(8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    line->addSpacerItem(m_quoteGap);
    m_percent = digitLabel(QString(), 14, 500, SkinMgr::onSurfaceLow(), m_row);
    m_percent->setObjectName(QStringLiteral("percent"));
    line->addWidget(m_percent);
    // Has to follow the creation of the labels, or showQuote would call rebuild again without end.
    // Its fit runs before the detail entry exists, hence the second fit at the end.
    showQuote();

    if (m_options.showDetailEntry) {
        // A spacer item, not a layout spacing, so the gap folds away with the entry.
        m_detailGap = new QSpacerItem(4, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        line->addSpacerItem(m_detailGap);
        auto* inner = new QWidget;
        auto* innerLine = new QHBoxLayout(inner);
        innerLine->setContentsMargins(0, 0, 0, 0);
        innerLine->setSpacing(0);
        auto* text = new QLabel(QStringLiteral("详情"), inner);
        text->setFont(FontTable::uiFont(12, 400));
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgba(0xFF5073CC));
        text->setPalette(pal);
        innerLine->addWidget(text);
        innerLine->addWidget(new RightArrow(inner));
        m_detailText = text;
        HoverLightContainer::Options o;
        o.width = kDetailWidth;
        o.height = 25;
        o.padding = {6, 0, 2, 0};
        o.borderRadius = 2;
        o.normalColor = SkinMgr::primaryLight();
        QColor hover = SkinMgr::primaryLight();
        // Hovering keeps 85 percent of the normal alpha, so an opaque colour goes from 1.0 to
        // 0.85.
        hover.setAlphaF(hover.alphaF() * 0.85);
        o.hoverColor = hover;
        o.message = QStringLiteral("进入详情");
        o.onTap = m_options.onDetailTap;
        auto* detail = new HoverLightContainer(inner, o);
        detail->setObjectName(QStringLiteral("detailButton"));
        line->addWidget(detail);
        m_detail = detail;
    }
    // The widgets of a new row carry no filter yet, so each rebuild installs it again.
    if (m_options.onHeaderTap)
        watchTaps(this);
    fit();
}

// Covers only the widgets that exist at the call. Repeating it on the header does not double its
// events, since Qt moves an already installed filter instead of adding it twice.
void ChartPanelHeader::watchTaps(QWidget* root)
{
    root->installEventFilter(this);
    for (QWidget* w : root->findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool ChartPanelHeader::eventFilter(QObject* watched, QEvent* event)
{
    // The cell is watched only for its size and visibility; a release on the cell itself is not a
    // header tap.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
            fit();
        return false;
    }
    // The header's tap does not take the press from the controls inside it.
    if (event->type() == QEvent::MouseButtonRelease && m_options.onHeaderTap && watched->isWidgetType()) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The position is relative to the child that got the event. mapTo turns it into header
        // coordinates, so a press dragged out of the header before the release does not count.
        auto* w = static_cast<QWidget*>(watched);
        // A release the header hears again on its way up the parents counts once.
        if (me->button() == Qt::LeftButton && me->timestamp() != m_lastTapStamp
            && rect().contains(w->mapTo(this, me->position().toPoint()))) {
            m_lastTapStamp = me->timestamp();
            m_options.onHeaderTap();
        }
    }
    // The event goes on to its widget, so an inner button's own action and the header's tap can
    // both run for one click.
    return false;
}

} // namespace app::chart
