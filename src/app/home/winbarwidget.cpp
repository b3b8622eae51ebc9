/*
 * Lays out the window's top bar as one row whose parts depend on the state and the window mode.
 * Changes go through rebuild(), which empties the row with clearRow() and fills it anew. The
 * title, the take-in button and a search box still wanted survive this, while the logo, the head
 * and the window buttons are made afresh. The title and the take-in button become the bar's
 * children and would be deleted with it, so an owner that wants to keep them calls
 * releaseOwnerWidgets() first.
 */
#include "app/home/winbarwidget.h"

#include "app/account/userinfomag.h"
#include "uikit/sizehelper.h"
#include "uikit/skinmgr.h"
#include "app/account/headwidget.h"
#include "uikit/widgets/statusviews.h"
#include "app/core/windowutil.h"
#include "app/home/homepageindex.h"
#include "app/home/iconbtnwidget.h"
#include "app/core/searchwidget.h"
#include "platform/platform.h"
#include "platform/windowmanager.h"

#include <QHBoxLayout>

namespace app {
namespace {
constexpr int kButtonMargin = 10;
// Has to equal HomePageIndex::value(HomeTab::vip), because rebuild() compares it with the number
// in HomeMag.
constexpr int kVipTab = 1;

// Cuts off the fraction rather than rounding: 44.9 becomes 44.
int px(double v) { return static_cast<int>(v); }
} // namespace

WinBarWidget::WinBarWidget(QWidget* titleContent, bool narrow, QWidget* takeInButton, bool maximized,
                           std::function<void(const QString&)> onSearch, bool showSearchBox, QWidget* parent)
    : QWidget(parent)
    , m_title(titleContent)
    , m_takeIn(takeInButton)
    , m_onSearch(std::move(onSearch))
    , m_state{narrow, maximized, showSearchBox}
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
}

// A widget that another parent has taken in the meantime is left untouched, though the bar forgets
// it too. A released one ends up hidden and without a parent, so the caller has to place it
// elsewhere or delete it.
void WinBarWidget::releaseOwnerWidgets()
{
    for (QWidget* w : {m_title.data(), m_takeIn.data()}) {
        if (w && w->parentWidget() == this) {
            m_layout->removeWidget(w);
            w->hide();
            w->setParent(nullptr);
        }
    }
    m_title = nullptr;
    m_takeIn = nullptr;
}

// Rebuilds even when the state is unchanged, so passing the same state again also picks up a new
// skin, tab or window mode.
void WinBarWidget::setState(State state)
{
    m_state = state;
    rebuild();
}

void WinBarWidget::clearRow()
{
    // takeAt() hands over the layout item, and deleting that does not delete its widget. The
    // widgets skipped below therefore remain children of the bar, ready for rebuild() to insert
    // again.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        QWidget* w = item->widget();
        delete item;
        if (!w || w == m_title || w == m_takeIn || w == m_search)
            continue;
        // A button of this row may be running its tap right now.
        w->hide();
        w->deleteLater();
    }
    // The deferred deletes will destroy these widgets, so the pointers are cleared now to keep
    // them from dangling.
    m_logo = nullptr;
    m_headBox = nullptr;
    m_head = nullptr;
    m_min = m_max = m_close = nullptr;
}

void WinBarWidget::rebuild()
{
    clearRow();
    // The live window mode, not m_state.narrow, decides the gaps and whether the head is shown;
    // the logo needs both to be narrow.
    const bool narrow = WindowUtil::instance().isMiniWindow();
    const bool dark = SkinMgr::isDark();

    if (m_state.narrow && narrow) {
        m_logo = new QWidget(this);
        m_logo->setObjectName(QStringLiteral("winbarLogo"));
        m_logo->setFixedWidth(px(SizeHelper::w(44)));
        auto* l = new QHBoxLayout(m_logo);
        l->setContentsMargins(0, 0, 4, 0);
        l->setSpacing(0);
        l->addStretch(1);
        l->addWidget(appLogoWithPlusBadge(28, true, false, UserInfoMag::instance().isPlusMember()), 0, Qt::AlignVCenter);
        m_layout->addWidget(m_logo);
    }
    if (!narrow)
        m_layout->addItem(SizeHelper::gapW(12));

    // The title takes all the spare width. Without one, a bare stretch does the same job and keeps
    // the controls at the right edge.
    if (m_title) {
        if (m_title->parentWidget() != this)
            m_title->setParent(this);
        m_layout->addWidget(m_title, 1);
        m_title->show();
    } else {
        m_layout->addStretch(1);
    }

    if (m_state.showSearchBox) {
        SearchWidget::Options o;
        o.hintText = QStringLiteral(" ");
        o.onSubmit = [this](const QString& keyword) {
            if (m_onSearch)
                m_onSearch(keyword);
        };
        o.width = 210;
        // The VIP tab gets a smaller box, 70 instead of 100. The tab is read here, so a tab switch
        // changes the width only at the next rebuild.
        o.narrowWidth = HomeMag::instance().value() == kVipTab ? 70 : 100;
        o.autofocus = false;
        // A box that already exists gets new options instead of being replaced, so pointers to it
        // stay valid across rebuilds for as long as the box is wanted.
        if (m_search) {
            m_search->setOptions(std::move(o));
        } else {
            m_search = new SearchWidget(std::move(o), this);
            m_search->setObjectName(QStringLiteral("winbarSearch"));
        }
        m_layout->addWidget(m_search, 0, Qt::AlignVCenter);
        m_search->show();
    } else if (m_search) {
        m_search->hide();
        // Deferred, so that a submit from this very box can lead here and still return into a live
        // object.
        m_search->deleteLater();
        m_search = nullptr;
    }

    // In the narrow window the head sits between this gap of 15 and one of 12 after it; in the
    // wide window there is no head, and the gaps are 18 and 0.
    m_layout->addItem(SizeHelper::gapW(narrow ? 15 : 18));

    if (narrow) {
        m_headBox = new QWidget(this);
        m_headBox->setObjectName(QStringLiteral("winbarHead"));
        m_headBox->setFixedSize(px(SizeHelper::w(28)), px(SizeHelper::h(28)));
        auto* l = new QHBoxLayout(m_headBox);
        l->setContentsMargins(0, 0, 0, 0);
        m_head = new HeadWidget(true, 28, 28);
        l->addWidget(m_head);
        m_layout->addWidget(m_headBox, 0, Qt::AlignVCenter);
    }

    m_layout->addItem(SizeHelper::gapW(narrow ? 12 : 0));

    if (m_takeIn) {
        if (m_takeIn->parentWidget() != this)
            m_takeIn->setParent(this);
        m_layout->addWidget(m_takeIn, 0, Qt::AlignVCenter);
        m_takeIn->show();
    }

    buildWinControlButtons(dark);

    m_layout->addItem(SizeHelper::gapW(narrow ? 4 : 8));
    // The layout would show new children only on the next turn of the event loop.
    for (QWidget* w : rowWidgets())
        w->show();
}

void WinBarWidget::buildWinControlButtons(bool dark)
{
    const auto icon = [dark](const char* light, const char* darkIcon) {
        return SkinMgr::assetPath(QString::fromLatin1(light), dark ? QString::fromLatin1(darkIcon) : QString());
    };
    m_min = new IconBtnWidget(
        icon("assets/svg/svg_min.svg", "assets/dark/window_minimize.svg"),
        [this] {
            // The window is looked up at the time of the tap, so the button acts on whichever
            // window holds the bar then.
            if (QWidget* w = window())
                platform::Platform::instance().windows().minimize(w);
        },
        std::nullopt, kButtonMargin, this);
    m_min->setObjectName(QStringLiteral("winbarMinimize"));

    // The icon reflects m_state.maximized at build time, and the tap only asks for the toggle. The
    // picture changes once setState() brings the new flag.
    m_max = new IconBtnWidget(m_state.maximized ? icon("assets/svg/svg_max.svg", "assets/dark/window_restore.svg")
                                                : icon("assets/svg/svg_max01.svg", "assets/dark/window_restore01.svg"),
                              [] { WindowUtil::instance().toggleMaximize(); }, std::nullopt, kButtonMargin, this);
    m_max->setObjectName(QStringLiteral("winbarMaximize"));

    m_close = new IconBtnWidget(icon("assets/svg/svg_close.svg", "assets/dark/window_close.svg"),
                                [] { WindowUtil::instance().toggleCloseWin(); }, std::nullopt, kButtonMargin, this);
    m_close->setObjectName(QStringLiteral("winbarClose"));

    for (QWidget* b : {m_min, m_max, m_close})
        m_layout->addWidget(b, 0, Qt::AlignVCenter);
}

// Returns the row's widgets from left to right; gaps and stretches are layout items without a
// widget and drop out.
QList<QWidget*> WinBarWidget::rowWidgets() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* w = m_layout->itemAt(i)->widget())
            out << w;
    return out;
}

} // namespace app
