/*
 * Shows three tab pages in a stack above a bar of tab buttons, with a round button floating over
 * the lower right corner. One index links it all: the constructor takes it from the route
 * arguments, select() moves it, and rebuildBar() draws the buttons from it. The bar is rebuilt as
 * a whole on a tab choice, a skin switch or a language change. The floating button sits outside
 * the layout, so placeFab() positions it after each resize.
 */
#include "app/home/bottomnavigation.h"

#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/placeholderpage.h"
#include "app/core/windowutil.h"
#include "corekit/applanguagecubit.h"
#include "corekit/localization.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

struct TabRow {
    const char* key; // localisation key of the label
    const char* icon;
    const char* activeIcon;
};
// A row's position is the tab's index in the page stack, in the bar and in iPageTag, so reordering
// the rows changes what a passed index opens.
constexpr TabRow kTabs[] = {
    {"news", "assets/svg/h_log01.svg", "assets/svg/h_log.svg"},
    {"calendar", "assets/svg/h_rili.svg", "assets/svg/h_rili01.svg"},
    {"setting", "assets/svg/h_setting.svg", "assets/svg/h_setting01.svg"},
};
constexpr int kTabCount = int(std::size(kTabs));
constexpr int kFabSize = 56;

} // namespace

BottomNavigation::BottomNavigation(const QVariant& arguments, std::function<void()> backHome, QWidget* parent)
    : QWidget(parent)
    , m_backHome(std::move(backHome))
{
    const QVariantMap map = arguments.toMap();
    const QVariant tag = map.value(QStringLiteral("iPageTag"));
    bool isInt = false;
    // Only an int or a long long counts as a tab. A string such as "1" leaves isInt false, so the
    // first tab stays selected.
    const int requested = tag.typeId() == QMetaType::Int || tag.typeId() == QMetaType::LongLong ? tag.toInt(&isInt) : 0;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_pages = new QStackedWidget(this);
    for (int i = 0; i < kTabCount; ++i)
        m_pages->addWidget(new PlaceholderPage(QString::fromLatin1(kTabs[i].key), m_pages));

    // The early return leaves m_bar and m_fab null, which is why rebuildBar(), placeFab() and
    // paintEvent() test them.
    if (m_pages->count() != kTabCount) {
        auto* error = new QLabel(QStringLiteral("error!"), this);
        error->setAlignment(Qt::AlignCenter);
        column->addWidget(error);
        return;
    }
    column->addWidget(m_pages, 1);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("bottom_bar"));
    // rebuildBar() fetches this layout through a static_cast, so its type must stay QHBoxLayout.
    new QHBoxLayout(m_bar);
    column->addWidget(m_bar);

    HoverLightContainer::Options fo;
    fo.width = kFabSize;
    fo.height = kFabSize;
    fo.padding = {16, 16, 16, 16};
    fo.borderRadius = kFabSize / 2.0;
    fo.normalColor = SkinMgr::primary();
    fo.hoverColor = SkinMgr::primaryLight();
    fo.onTap = [this] {
        if (m_backHome)
            m_backHome();
    };
    m_fab = new HoverLightContainer(new TintedSvgIcon(QStringLiteral(":/assets/svg/add_icon.svg"), SkinMgr::onPrimary(), {24, 24}),
                                    std::move(fo), this);
    m_fab->setObjectName(QStringLiteral("back_home"));

    if (isInt && requested >= 0 && requested < kTabCount)
        m_selected = requested;
    m_pages->setCurrentIndex(m_selected);
    rebuildBar();
    SkinMgr::follow(this, [this] { rebuildBar(); update(); });

    // After the first frame the window takes its narrow form.
    QTimer::singleShot(0, this, [] { WindowUtil::instance().toMinWindow(); });
}

void BottomNavigation::select(int index)
{
    if (index < 0 || index >= kTabCount || !m_pages)
        return;
    m_selected = index;
    m_pages->setCurrentIndex(index);
    rebuildBar();
}

void BottomNavigation::followLanguage(corekit::AppLanguageCubit* cubit)
{
    if (cubit)
        connect(cubit, &corekit::AppLanguageCubit::stateChanged, this, [this] { rebuildBar(); });
}

void BottomNavigation::rebuildBar()
{
    if (!m_bar)
        return;
    auto* row = static_cast<QHBoxLayout*>(m_bar->layout());
    // A rebuild runs inside a tab's own tap: the old tabs go on the next turn.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller; deleting it does not delete the widget,
        // which has its own deferred deletion.
        delete item;
    }
    row->setContentsMargins(0, 6, 0, 6);
    const corekit::S& s = corekit::S::of();
    for (int i = 0; i < kTabCount; ++i) {
        HoverableSvgIcon::Options o;
        o.normalImage = QString::fromLatin1(kTabs[i].icon);
        o.hoverImage = QString::fromLatin1(kTabs[i].activeIcon);
        o.isSelected = i == m_selected;
        o.size = {30, 30};
        o.label = s.text(QString::fromLatin1(kTabs[i].key));
        o.labelStyle = MyTextStyle{12, 400, SkinMgr::onSurfaceLow()};
        o.hoverLabelStyle = MyTextStyle{12, 400, SkinMgr::primary()};
        if (o.isSelected)
            o.labelStyle = o.hoverLabelStyle;
        o.direction = Qt::Vertical;
        o.onTap = [this, i] { select(i); };
        auto* tab = new HoverableSvgIcon(std::move(o), m_bar);
        tab->setObjectName(QStringLiteral("bottom_tab_%1").arg(i));
        row->addWidget(tab, 1);
        // Widgets added to a parent that is already visible stay hidden until shown.
        tab->show();
    }
    if (m_fab)
        m_fab->raise();
}

void BottomNavigation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

void BottomNavigation::placeFab()
{
    if (!m_fab || !m_bar)
        return;
    // With a width of 400 and the bar's top at 600, the button lands at x 328, y 528: 16 pixels
    // from the right edge and 16 above the bar.
    m_fab->setGeometry(width() - kFabSize - 16, m_bar->geometry().top() - kFabSize - 16, kFabSize, kFabSize);
    m_fab->raise();
}

void BottomNavigation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SkinMgr::surface());
    // The bar is a plain QWidget, so its fill and one-pixel top line are painted here, underneath
    // it.
    if (m_bar) {
        const QRect bar = m_bar->geometry();
        p.fillRect(bar, SkinMgr::leftPanelColor());
        p.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), SkinMgr::outLine());
    }
}

} // namespace app
