/*
 * Provides two widgets: a fixed list of indicators to set an alert for, and a list of the existing
 * indicator alerts grouped by symbol code. A tap in the first opens the editor for a VIP user and
 * the payment page otherwise. The second copies the manager's list, looks up the market data of
 * each code and rebuilds its rows; the list notification and a count mismatch seen while painting
 * both lead back to loadWarnList. Its edit icons end in the same openIndicatorAlertPanel call,
 * with the alert's id added.
 */
#include "app/alerts/indicatoralertview.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/account/userinfomag.h"
#include "app/alerts/indexwarnmag.h"
#include "app/alerts/warnindicatoralertopener.h"
#include "app/alerts/warnlistkit.h"
#include "app/market/symbolutil.h"
#include "corekit/logutils.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/images.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr const char* kTag = "IndicatorWarnListWidget: ";

void logInfo(const QString& text) { corekit::LogUtils::i(QString::fromUtf8(kTag) + text); }
void logError(const QString& text) { corekit::LogUtils::e(QString::fromUtf8(kTag) + text); }

QLabel* indicatorLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        l->setPalette(pal);
    });
    return l;
}

// A row's pencil that only shows: the whole row takes the tap.
QWidget* rowIcon(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("indicatorRowIcon"));
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    SkinMgr::follow(box, [box, lay] {
        // The callback can run again for the same box, so the old icon is removed first or the
        // icons would pile up. takeAt hands the item to the caller, which has to delete both the
        // widget and the layout item.
        while (QLayoutItem* item = lay->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        lay->addWidget(MyImage::asset(warnlist::editIconPath(), {QSize(16, 16), std::nullopt}, box));
    });
    return box;
}

} // namespace

IndicatorAlertView::IndicatorAlertView(const MarketCategoryMo& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol)
{
    setObjectName(QStringLiteral("indicatorAlertView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* body = new QWidget;
    auto* bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(16, 12, 16, 12);
    bodyCol->setSpacing(0);
    auto* title = indicatorLabel(QStringLiteral("设置指标预警"), FontTable::uiFont(15, 500), body);
    title->setContentsMargins(0, 0, 0, 8);
    bodyCol->addWidget(title);
    const QStringList names = indicatorNames();
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            bodyCol->addWidget(warnlist::divider(body));
        // A copy for the tap handler, which runs long after this loop and its list are gone.
        const QString name = names[i];
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(indicatorLabel(name, FontTable::uiFont(14), content));
        row->addStretch(1);
        row->addWidget(rowIcon(content));
        HoverLightContainer::Options o;
        o.height = 48;
        o.padding = QMargins(8, 0, 8, 0);
        o.onTap = [this, name] { tapIndicator(name); };
        auto* item = new HoverLightContainer(content, o, body);
        // The name at the left, the pencil at the right: the row's content spans it.
        item->layout()->setAlignment(content, {});
        item->setObjectName(QStringLiteral("indicatorRow_") + name);
        bodyCol->addWidget(item);
    }
    bodyCol->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // The body lies on its host's ground (setWidget turns its fill on).
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(scroll, 1);
}

// The order here is the order of the rows. The names are also keys: the tapped one is passed on to
// openIndicatorAlertPanel and forms part of the row's object name, so changing one is more than a
// change of text.
QStringList IndicatorAlertView::indicatorNames()
{
    return {QStringLiteral("MACD"), QStringLiteral("KDJ"), QStringLiteral("BOLL"), QStringLiteral("MA"), QStringLiteral("RSI")};
}

void IndicatorAlertView::tapIndicator(const QString& name)
{
    // Membership is asked at each tap, not when the rows are built, so a change of status takes
    // effect without rebuilding the view.
    if (UserInfoMag::instance().isVipUser()) {
        openIndicatorAlertPanel(this, name, m_symbol);
        return;
    }
    OpenWebViewMag::instance().launchQuvioWebView(QStringLiteral("quviovip"),
                                                 AccountHosts::url(AccountHost::Web, QString::fromUtf8(kVipPaymentPath)));
}

IndicatorWarnListWidget::IndicatorWarnListWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("indicatorWarnList"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    // The layout has to exist by now, because loading ends in rebuild, which adds content to it.
    loadWarnList();
    addNotify(corekit::NotifyKey::strWarnListUpdated, [this](const QVariant&) { loadWarnList(); });
}

void IndicatorWarnListWidget::loadWarnList()
{
    // A reference to the manager's own list; m_copy is the snapshot whose size paintEvent later
    // compares with it.
    const QList<STIndexWarn>& held = IndexWarnMag::instance().indexWarnList();
    m_copy = held;
    logInfo(QStringLiteral("从IndexWarnMag获取预警数量: ") + QString::number(held.size()));
    logInfo(QStringLiteral("加载到本地列表数量: ") + QString::number(m_copy.size()));
    QStringList codes;
    // Collects each code once, so three alerts on two symbols lead to two lookups. An alert
    // without a code is logged and adds nothing to look up.
    for (const STIndexWarn& w : m_copy) {
        if (w.strCode.isEmpty()) {
            logError(QStringLiteral("发现strCode为空的预警 warnID=") + QString::number(w.iWarnID));
            continue;
        }
        if (!codes.contains(w.strCode))
            codes << w.strCode;
        // The type is empty when the stored number matches no known indicator; the log then shows
        // the raw number.
        const auto type = w.indexType();
        logInfo(QStringLiteral("预警 warnID=%1, strCode=%2, indexType=%3")
                    .arg(w.iWarnID)
                    .arg(w.strCode, type ? indextype::displayName(*type) : QString::number(w.iIndexType)));
    }
    logInfo(QStringLiteral("收集到的品种代码数量: ") + QString::number(codes.size()));
    // Found symbols are added or overwritten and none are removed, so a code whose lookup fails
    // now keeps the entry from an earlier load.
    for (const QString& code : codes) {
        if (auto s = SymbolUtil::symbolUtil().findMarketCategory(code))
            m_symbols.insert(code, *s);
        else
            logError(QStringLiteral("未找到品种代码对应的市场信息: ") + code);
    }
    rebuild();
}

void IndicatorWarnListWidget::paintEvent(QPaintEvent* event)
{
    // The manager's list changed without a notification (an add before its reply): reload on
    // the next turn, never inside the paint.
    const qsizetype latest = IndexWarnMag::instance().indexWarnList().size();
    // Only the counts are compared, so a change that leaves the count as it was depends on the
    // notification. The flag keeps repeated paints from queueing more than one reload; with 3
    // alerts copied and 4 held, the first paint posts it and later ones wait.
    if (latest != m_copy.size() && !m_reloadPosted) {
        logInfo(QStringLiteral("build时发现数据变化，重新加载。当前: %1, 最新: %2").arg(m_copy.size()).arg(latest));
        m_reloadPosted = true;
        // Using this widget as the timer's context drops the call if the widget is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            m_reloadPosted = false;
            loadWarnList();
        });
    }
    QWidget::paintEvent(event);
}

// Reads the manager's list afresh and not m_copy. m_content is null before the first build and
// afterwards holds either the empty text or the grouped list.
void IndicatorWarnListWidget::rebuild()
{
    const QList<STIndexWarn>& held = IndexWarnMag::instance().indexWarnList();
    if (held.isEmpty()) {
        // An empty text already on show is kept. Only a missing content or a grouped list is
        // replaced, and deleting null is harmless on the first build.
        if (!m_content || qobject_cast<warnlist::GroupedList*>(m_content)) {
            delete m_content;
            m_content = warnlist::emptyText(this);
            m_col->addWidget(m_content, 1);
        }
        return;
    }
    int skipped = 0;
    const auto groups = warnlist::groupByCode(held, [](const STIndexWarn& w) { return w.strCode; }, &skipped);
    for (const STIndexWarn& w : held)
        if (w.strCode.isEmpty())
            logError(QStringLiteral("跳过strCode为空的预警 warnID=") + QString::number(w.iWarnID));
    logInfo(QStringLiteral("分组完成。总预警数: %1, 分组数: %2, 跳过数: %3").arg(held.size()).arg(groups.size()).arg(skipped));

    QList<warnlist::ListGroup> list;
    for (const auto& [code, warns] : groups) {
        logInfo(QStringLiteral("品种 %1: %2个预警").arg(code).arg(warns.size()));
        warnlist::ListGroup g{code, warnlist::symbolFor(m_symbols, code), {}};
        // Each row's handler holds its own copy of the alert, so it does not depend on the
        // manager's list staying unchanged. State 1 is passed on as true.
        for (const STIndexWarn& w : warns)
            g.rows.append({warnlist::indicatorName(w), w.iState == 1, [this, w] { editWarn(w); }});
        list.append(g);
    }
    warnlist::showGroups(m_content, list, m_col, this);
}

// Does nothing if the code has no known symbol or the type is unknown. Only the id goes to the
// editor, which fetches the record from the manager itself, so the copy held by the row supplies
// no settings.
void IndicatorWarnListWidget::editWarn(const STIndexWarn& warn)
{
    const auto symbol = m_symbols.constFind(warn.strCode);
    const auto type = warn.indexType();
    if (symbol == m_symbols.cend() || !type)
        return;
    openIndicatorAlertPanel(this, indextype::displayName(*type), *symbol, true, warn.iWarnID);
}

} // namespace app
