#include "app/newsview/newsview.h"
#include "app/newsview/newseditionsegment.h"
#include "app/newsview/newstopslidelist.h"
#include "app/newsview/newtoppanel.h"
#include "app/newsview/newtopwidget.h"

#include "app/account/loginpagerequest.h"
#include "app/core/session.h"
#include "app/core/stateproviders.h"
#include "app/core/windowutil.h"
#include "app/news/voicemag.h"
#include "app/news/flashvisibility.h"
#include "app/news/newsettingmag.h"
#include "app/news/newsmag.h"
#include "app/news/newsmajorrequest.h"
#include "app/news/plusedition.h"
#include "app/news/plusfilter.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/logutils.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/networkbanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace app {

using corekit::LogUtils;
using corekit::NotifyKey;

namespace {
constexpr int kAwayFromTop = 300;
constexpr int kMaxBookmarkKeys = 100;
constexpr int kPageButton = 24;
constexpr int kTopButton = 32;
constexpr int kButtonsRight = 16;

bool storedBool(const char* key)
{
    return corekit::LocalStorageUtil::getBool(QString::fromLatin1(key)).value_or(false);
}
} // namespace

// --- LoginTipOverlay ---

LoginTipOverlay::LoginTipOverlay(std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("loginTip"));
    setFixedHeight(148);
    auto* row = new QHBoxLayout(this);
    // The row keeps to the band's upper part: the bottom is where the window's toasts appear
    // ("已退出登录！" right after signing out), and they would hide the text.
    row->setContentsMargins(0, 0, 0, kToastRoom);
    row->addStretch(1);
    m_pic = new QLabel(this);
    m_pic->setFixedSize(100, 100);
    row->addWidget(m_pic);
    row->addSpacing(24);
    m_text = new QLabel(QStringLiteral("登录后查看更多快讯"), this);
    m_text->setObjectName(QStringLiteral("loginTipText"));
    m_text->setFont(FontTable::uiFont(16, 600));
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addSpacing(24);
    auto* btn = new QPushButton(QStringLiteral("立即登录"), this);
    btn->setObjectName(QStringLiteral("loginButton"));
    btn->setFont(FontTable::uiFont(15, 600));
    btn->setFixedHeight(45);
    btn->setCursor(Qt::PointingHandCursor);
    m_button = btn;
    connect(btn, &QPushButton::clicked, this, &LoginTipOverlay::login);
    row->addWidget(btn);
    row->addStretch(1);
    SkinMgr::follow(this, [this] { applySkin(); });
}

void LoginTipOverlay::applySkin()
{
    m_pic->setPixmap(QPixmap(SkinMgr::assetPath(QStringLiteral(":/assets/image/new_loadmore.png"),
                                                QStringLiteral(":/assets/image/dark_new_loadmore.png")))
                         .scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QPalette tp = m_text->palette();
    tp.setColor(QPalette::WindowText, SkinMgr::palette().onSurface);
    m_text->setPalette(tp);
    const QColor primary = SkinMgr::palette().primary;
    QColor hover = primary;
    hover.setAlphaF(0.9f);
    m_button->setStyleSheet(QStringLiteral("QPushButton{color:white;background:%1;border:none;border-radius:4px;padding:0 24px;}"
                                           "QPushButton:hover{background:%2;}")
                                .arg(primary.name(QColor::HexArgb), hover.name(QColor::HexArgb)));
    update();
}

void LoginTipOverlay::login()
{
    LoginPageRequest::show(this);
    if (m_onClose)
        m_onClose();
}

void LoginTipOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor page = SkinMgr::isDark() ? QColor(0xFF0E0E10) : QColor(Qt::white);
    QLinearGradient g(0, 0, 0, height());
    QColor c0 = page, c1 = page;
    c0.setAlphaF(0);
    c1.setAlphaF(0.83f);
    g.setColorAt(0, c0);
    g.setColorAt(0.1, c1);
    g.setColorAt(1, page);
    p.fillRect(rect(), g);
}

// --- banners ---

TokenExpiredBanner::TokenExpiredBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tokenExpiredBanner"));
    connect(&TokenStateProvider::instance(), &TokenStateProvider::changed, this, [this] { rebuild(); });
    SkinMgr::follow(this, [this] { rebuild(); });
}

void TokenExpiredBanner::rebuild()
{
    // Stateless: every notice makes the strip again from the flag and the window mode.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete layout();
    if (!TokenStateProvider::instance().isTokenExpired()) {
        setFixedHeight(0);
        hide();
        return;
    }
    const SkinPalette& p = SkinMgr::palette();
    setFixedHeight(36);
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, p.importantLight);
    setPalette(bg);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    auto* text = new QLabel(QStringLiteral("登录已过期，请重新登录"), this);
    text->setObjectName(QStringLiteral("tokenExpiredText"));
    text->setFont(FontTable::uiFont(14, 400));
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, p.onImportantLight);
    text->setPalette(tp);
    auto* btn = new QPushButton(QStringLiteral("重新登录"), this);
    btn->setObjectName(QStringLiteral("reloginButton"));
    btn->setFont(FontTable::uiFont(13, 600));
    btn->setFixedHeight(24);
    btn->setCursor(Qt::PointingHandCursor);
    btn->setStyleSheet(QStringLiteral("QPushButton{color:white;background:%1;border:none;border-radius:3px;padding:0 10px;}")
                           .arg(p.important.name(QColor::HexArgb)));
    connect(btn, &QPushButton::clicked, this, &TokenExpiredBanner::relogin);
    if (WindowUtil::instance().isMiniWindow()) {
        row->addWidget(text, 1);
        row->addWidget(btn);
    } else {
        row->addStretch(1);
        row->addWidget(text);
        row->addWidget(btn);
        row->addStretch(1);
    }
    show();
}

void TokenExpiredBanner::relogin()
{
    TokenStateProvider::instance().clearTokenExpired();
    LoginPageRequest::show(this);
}

VipExpiredBanner::VipExpiredBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vipExpiredBanner"));
    setFixedHeight(0);
    hide();
    connect(&VipStateProvider::instance(), &VipStateProvider::changed, this, [this] { hide(); });
}

// --- page buttons ---

NewsPageButton::NewsPageButton(QString normal, QString hover, QString darkNormal, QString darkHover, int size,
                               std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), m_normal(std::move(normal)), m_hoverImage(std::move(hover)), m_darkNormal(std::move(darkNormal)),
      m_darkHover(std::move(darkHover)), m_onClick(std::move(onClick))
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void NewsPageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString path = m_hover ? SkinMgr::assetPath(m_hoverImage, m_darkHover) : SkinMgr::assetPath(m_normal, m_darkNormal);
    p.drawPixmap(rect(), QPixmap(path));
}

void NewsPageButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void NewsPageButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void NewsPageButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        click();
}

// --- NewsView ---

NewsView::NewsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsView"));
    const auto& cats = NewsMag::instance().categoryList();
    _pCurCategModel = cats.isEmpty() ? nullptr : cats.first();
    if (_pCurCategModel)
        LogUtils::i(QStringLiteral("[NewsView] init id=") + QString::number(_pCurCategModel->id) + QLatin1Char(' ')
                    + _pCurCategModel->name);

    QPointer<NewsView> alive(this);
    _scrollInsertBuffer = std::make_unique<NewsScrollInsertBuffer>(
        [alive] {
            if (alive)
                alive->rebuild();
        },
        [alive](QList<NewsModelPtr> items) {
            if (alive)
                alive->_onScrollInsertIdle(items);
        });
    _emptyFilterGuard = std::make_unique<NewsEmptyFilterGuard>([] { return NewsFilterFacade::hasAnyFilter(); },
                                                               [this] { return _messages.isEmpty(); },
                                                               [this] { _showEmptyFilterDialog(); });
    _listMutationHandler = std::make_unique<NewsListMutationHandler>(
        _messages, _knownIds, _settledIds, *_scrollInsertBuffer,
        NewsListMutationHandler::Callbacks{[this] { return _pCurCategModel; }, [this] { return _awayFromTop; },
                                           [alive] {
                                               if (alive)
                                                   alive->rebuild();
                                           },
                                           [this] { _emptyFilterGuard->markListHasContent(); }});

    auto category = [](const QVariant& v) { return v.value<NewsCategoryPtr>(); };
    m_state.addNotify(NotifyKey::strAddNewsKey, [this, category](const QVariant& v) {
        const int held = _scrollInsertBuffer->pendingCount();
        _listMutationHandler->handleNotification(category(v));
        if (_scrollInsertBuffer->pendingCount() > held) {
            m_unseenNew += _scrollInsertBuffer->pendingCount() - held;
            updateNewNotice();
        }
    });
    m_state.addNotify(NotifyKey::strHistoryNewsKey, [this, category](const QVariant& v) {
        _emptyFilterGuard->recordUserAction();
        _historyUpdateListItem(category(v));
        if (_messages.size() < 3)
            m_list->verticalScrollBar()->setValue(0);
    });
    for (NotifyKey k : {NotifyKey::strNeweResetShow, NotifyKey::strNewsEditionChanged, NotifyKey::strUpadeCalendarDate})
        m_state.addNotify(k, [this](const QVariant&) { rebuild(); });
    m_state.addNotify(NotifyKey::strChangeWindows, [this](const QVariant&) {
        syncMiniRow();
        rebuild();
        queueRelayRows();
    });
    m_state.addNotify(NotifyKey::strVoicePlay, [this](const QVariant&) { onVoicePlay(); });
    m_state.addNotify(NotifyKey::strPlusFilterChanged, [this](const QVariant&) {
        _emptyFilterGuard->recordUserAction();
        _autoLoadMore = true;
        _requestHistoryData(true);
    });
    m_state.addNotify(NotifyKey::strChangeNewsSetting, [this](const QVariant&) { onSettingsChanged(); });
    m_state.addNotify(NotifyKey::strSetTopNewsKey, [this](const QVariant&) {
        // New top actions bring the events card back after the user closed it.
        m_topPanel->show();
        rebuild();
    });

    // Layout: the banners and the top bar's slot over the list, inside the paging keys; the
    // page buttons and the login tip float over the list's bottom.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    m_shortcuts = new ScrollShortcutsWidget(inner, [this] { _scrollUp(); }, [this] { _scrollDown(); }, this);
    m_shortcuts->setObjectName(QStringLiteral("newsShortcuts"));
    outer->addWidget(m_shortcuts);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_netBanner = new NetworkStatusBanner([] { NewsMag::instance().reconnectToNetwork(); }, inner);
    m_netBanner->setOnline(NetworkStateProvider::instance().isOnline());
    connect(&NetworkStateProvider::instance(), &NetworkStateProvider::changed, m_netBanner,
            [this] { m_netBanner->setOnline(NetworkStateProvider::instance().isOnline()); });
    col->addWidget(m_netBanner);
    m_tokenBanner = new TokenExpiredBanner(inner);
    col->addWidget(m_tokenBanner);
    m_vipBanner = new VipExpiredBanner(inner);
    col->addWidget(m_vipBanner);
    m_top = new NewTopWidget(inner);
    m_top->setObjectName(QStringLiteral("newTopSlot"));
    col->addWidget(m_top);
    m_miniRow = new QWidget(inner);
    m_miniRow->setObjectName(QStringLiteral("newsMiniRow"));
    auto* miniRow = new QHBoxLayout(m_miniRow);
    miniRow->setContentsMargins(16, 0, 8, 0);
    miniRow->setSpacing(10);
    col->addWidget(m_miniRow);
    m_miniRow->setAutoFillBackground(true);
    SkinMgr::follow(m_miniRow, [this] {
        QPalette bg = m_miniRow->palette();
        bg.setColor(QPalette::Window, SkinMgr::surface());
        m_miniRow->setPalette(bg);
    });
    syncMiniRow();
    m_topPanel = new NewTopPanel([this] { m_topPanel->hide(); }, inner);
    col->addWidget(m_topPanel);

    m_footer = new QWidget;
    m_footer->setObjectName(QStringLiteral("loadMoreFooter"));
    auto* fcol = new QVBoxLayout(m_footer);
    fcol->setContentsMargins(0, 12, 0, 12);
    m_footerText = new QLabel(QStringLiteral("点击加载更多"), m_footer);
    m_footerText->setFont(FontTable::uiFont(16, 400));
    m_footerText->setAlignment(Qt::AlignCenter);
    m_footerText->setCursor(Qt::PointingHandCursor);
    m_footerHint = new QLabel(QStringLiteral("您对快讯做了筛选，可能导致消息内容变少!"), m_footer);
    m_footerHint->setFont(FontTable::uiFont(14, 400));
    m_footerHint->setAlignment(Qt::AlignCenter);
    fcol->addWidget(m_footerText);
    fcol->addWidget(m_footerHint);
    m_footerText->installEventFilter(this);
    connect(m_footerText, &QLabel::linkActivated, this, [this](const QString&) { _loadMoreMessages(); });
    m_footerText->setTextFormat(Qt::RichText);

    m_list = new InfiniteListView([this](const QString& key) { return makeRow(key); }, m_footer, this);
    m_list->setObjectName(QStringLiteral("newsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setOnLoadMore([this](std::function<void()> done) {
        // The list asks on every scroll step near its end; the shown tip keeps its offset.
        if (m_exhaustedFrom && _pCurCategModel && *m_exhaustedFrom == _pCurCategModel->oldestTime) {
            _autoLoadMore = false;
            rebuild();
        } else if (!_showLoginTip) {
            _loadMoreMessages();
        }
        done();
    });
    col->addWidget(m_list, 1);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // The list pages by itself on these keys otherwise.
    m_list->installEventFilter(m_shortcuts);

    m_pageUp = new NewsPageButton(QStringLiteral(":/assets/image/upArrow_01.png"), QStringLiteral(":/assets/image/upArrow_02.png"),
                                  QStringLiteral(":/assets/dark/dark_upArrow_01.png"),
                                  QStringLiteral(":/assets/dark/dark_upArrow_02.png"), kPageButton, [this] { _scrollUp(); }, this);
    m_pageUp->setObjectName(QStringLiteral("pageUpButton"));
    m_pageDown = new NewsPageButton(QStringLiteral(":/assets/image/downArrow_01.png"),
                                    QStringLiteral(":/assets/image/downArrow_02.png"),
                                    QStringLiteral(":/assets/dark/dark_downArrow_01.png"),
                                    QStringLiteral(":/assets/dark/dark_downArrow_02.png"), kPageButton,
                                    [this] { _scrollDown(); }, this);
    m_pageDown->setObjectName(QStringLiteral("pageDownButton"));
    m_toTop = new NewsPageButton(QStringLiteral(":/assets/image/upTop_01.png"), QStringLiteral(":/assets/image/upTop_02.png"),
                                 QStringLiteral(":/assets/dark/dark_onTop.png"), QStringLiteral(":/assets/dark/dark_onTop01.png"),
                                 kTopButton, [this] { _scrollToTop(); }, this);
    m_toTop->setObjectName(QStringLiteral("backToTopButton"));
    for (QWidget* b : {static_cast<QWidget*>(m_pageUp), static_cast<QWidget*>(m_pageDown), static_cast<QWidget*>(m_toTop)})
        b->hide();
    // Items held or put in above a reader further down would otherwise come unseen.
    m_newNotice = new QPushButton(this);
    m_newNotice->setObjectName(QStringLiteral("newItemsNotice"));
    m_newNotice->setCursor(Qt::PointingHandCursor);
    m_newNotice->setFont(FontTable::uiFont(13, 500));
    m_newNotice->hide();
    connect(m_newNotice, &QPushButton::clicked, this, [this] { _scrollToTop(); });
    m_voicingId = VoiceMag::instance().strCurPlayVoiceId;

    m_loginTip = new LoginTipOverlay([this] { setLoginTip(false); }, this);
    m_loginTip->hide();
    // The tip asks a signed-out reader to sign in; however the sign-in came, it goes with it.
    connect(&Session::current(), &Session::changed, this, [this] {
        if (_showLoginTip && Session::current().isSignedIn())
            setLoginTip(false);
    });

    _importantOnly = _importantJustOn = storedBool("bNewsMajor");
    _articleOnly = _articleJustOn = storedBool("bNewsArticle");

    QTimer::singleShot(0, this, [this] {
        _emptyFilterGuard->updateTimerState();
        if (_importantOnly || _articleOnly) {
            _autoLoadMore = true;
            _requestHistoryData(true);
        }
    });
    // Before the first rows: they are made in the skin of now, and again after a switch.
    SkinMgr::follow(this, [this] { applySkin(); });
    if (_pCurCategModel && !_pCurCategModel->newsList.isEmpty())
        _reloadData(QStringLiteral("init"));
}

NewsView::~NewsView()
{
    _scrollInsertBuffer->dispose();
    m_state.dispose();
}

QString NewsView::keyOf(const NewsModel& m)
{
    return m.id.isEmpty() ? QStringLiteral("hdr:") + m.time.value_or(QString()) : m.id;
}

int NewsView::rowWidth() const { return std::max(320, m_list->viewport()->width()); }

NewsView::RowLayout NewsView::rowLayout() const { return {rowWidth(), WindowUtil::instance().isMiniWindow()}; }

void NewsView::keepHeightsForRowWidth()
{
    if (m_heightLayout != rowLayout()) {
        m_heights.clear();
        m_heightLayout = rowLayout();
    }
}

void NewsView::queueRelayRows()
{
    if (std::exchange(m_relayQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_relayQueued = false;
        if (m_rowsLayout == rowLayout())
            return;
        m_rowsLayout = rowLayout();
        for (auto it = m_rowModels.cbegin(); it != m_rowModels.cend(); ++it)
            m_list->updateRow(it.key(), heightOf(it.value()));
    });
}

int NewsView::heightOf(const NewsModelPtr& m)
{
    keepHeightsForRowWidth();
    auto it = m_heights.constFind(m.get());
    if (it != m_heights.constEnd())
        return *it;
    NewsItem::Options o;
    o.width = rowWidth();
    const int h = NewsItem::measureHeight(m, o);
    m_heights.insert(m.get(), h);
    return h;
}

QWidget* NewsView::makeRow(const QString& key)
{
    if (NewsItem* row = m_premade.take(key))
        return row;
    const NewsModelPtr m = m_rowModels.value(key);
    if (!m)
        return new QWidget;
    return new NewsItem(m, rowOptions(key, m));
}

NewsItem::Options NewsView::rowOptions(const QString& key, const NewsModelPtr& m)
{
    NewsItem::Options o;
    o.itemType = NewsItemType::eNomalNews;
    o.width = rowWidth();
    o.skipAnimation = m->id.isEmpty() || _settledIds.contains(m->id);
    o.liveComments = !_scrollInsertBuffer->isScrolling();
    o.isVoicing = !m->id.isEmpty() && m->id == VoiceMag::instance().strCurPlayVoiceId;
    const QString id = m->id;
    QPointer<NewsView> alive(this);
    if (!id.isEmpty())
        o.onSlideInDone = [alive, id](bool settled) {
            if (alive)
                alive->_listMutationHandler->updateHistoryStatus(id, settled);
        };
    o.onLayoutChanged = [alive, key, m] {
        // The row is remade by the list; do it once the row's own handler has returned.
        QTimer::singleShot(0, alive, [alive, key, m] {
            if (!alive)
                return;
            alive->m_heights.remove(m.get());
            alive->m_list->updateRow(key, alive->heightOf(m));
        });
    };
    return o;
}

std::optional<NewsView::Anchor> NewsView::readingAnchor() const
{
    const int value = m_list->verticalScrollBar()->value();
    if (value <= 0 || m_list->rows().isEmpty())
        return std::nullopt;
    const ListRows& rows = m_list->rows();
    const int index = rows.indexAt(value);
    return Anchor{rows.keyAt(index), int(value - rows.offsetAt(index))};
}

bool NewsView::restoreAnchor(const Anchor& anchor)
{
    const ListRows& rows = m_list->rows();
    const std::optional<int> index = rows.indexOf(anchor.key);
    if (!index)
        return false;
    QScrollBar* bar = m_list->verticalScrollBar();
    bar->setValue(int(std::clamp<qint64>(rows.offsetAt(*index) + anchor.above, bar->minimum(), bar->maximum())));
    return true;
}

std::optional<QList<bool>> NewsView::headInserts() const
{
    // None added is a sync asked for with the same records (a row that finished sliding in
    // settles): when they are the very records, as visible as then, there is nothing to do.
    const qsizetype added = _messages.size() - qsizetype(m_synced.size());
    if (m_synced.empty() || added < 0 || m_list->itemCount() != m_syncedRows || m_rowModels.size() != m_syncedRows)
        return std::nullopt;
    // With no edition hiding exclusive items and no custom filter, every record shows: the
    // rest is then as visible as when its rows were made if all of it showed then, and no
    // record need be read again. Otherwise each one is asked.
    const bool allShow = everyRecordShows();
    const bool recheck = !allShow || m_syncedHidden > 0;
    // The rest must be the very records the rows were made from, each as visible as then.
    auto at = _messages.cbegin() + added;
    for (const SyncedRecord& s : m_synced) {
        const NewsModelPtr& m = *at++;
        if (m.get() != s.record.get() || (recheck && FlashVisibilityPolicy::shouldRenderInMainList(*m) != s.shown))
            return std::nullopt;
    }
    // A new record whose key is listed already moves that row: the whole sync handles it.
    QList<bool> visible;
    QSet<QString> keys;
    for (qsizetype i = 0; i < added; ++i) {
        const NewsModel& m = *_messages.at(i);
        visible << (allShow || FlashVisibilityPolicy::shouldRenderInMainList(m));
        if (!visible.back())
            continue;
        const QString k = keyOf(m);
        if (keys.contains(k) || m_rowModels.contains(k))
            return std::nullopt;
        keys.insert(k);
    }
    return visible;
}

bool NewsView::everyRecordShows()
{
    // The list's visibility rule hides a record only for the plain view of the enhanced
    // edition or for a custom filter; with neither, it shows every record.
    const bool editionHides = PlusEditionMag::isEnhancedEdition() && !PlusEditionMag::instance().uiShowEnhancedEdition();
    return !editionHides && !PlusFilterMag::instance().isFiltering();
}

void NewsView::syncRows()
{
    // An empty list's rows are made for the layout of now.
    if (m_list->itemCount() == 0)
        m_rowsLayout = rowLayout();
    QScrollBar* bar = m_list->verticalScrollBar();
    // Where the reader was before the rows moved: an insert above keeps the reader's place by
    // moving the offset, which is no scrolling of the reader's and must not count as leaving
    // the top.
    const bool nearTop = bar->value() > 0 && !_awayFromTop;
    auto settling = std::make_optional<QScopedValueRollback<bool>>(m_settlingRows, true);
    // Live items come in at the head: when the rest is the list the rows were last made from,
    // only the new rows go in, and the sync does not walk the whole feed.
    if (const std::optional<QList<bool>> added = headInserts(); added) {
        const bool atHead = m_list->itemCount() > 0;
        QList<ListRow> batch;
        for (qsizetype i = added->size() - 1; i >= 0; --i) {
            m_synced.push_front({_messages.at(i), added->at(i)});
            m_syncedHidden += added->at(i) ? 0 : 1;
        }
        // At the top the new rows show at once: those that will be in view are made now and
        // measured as made, rather than measured from the record and then made.
        int inView = bar->value() == 0 || nearTop ? m_list->viewport()->height() : 0;
        keepHeightsForRowWidth();
        for (qsizetype i = 0; i < added->size(); ++i) {
            if (!added->at(i))
                continue;
            const NewsModelPtr& m = _messages.at(i);
            const QString k = keyOf(*m);
            m_rowModels.insert(k, m);
            int height = 0;
            if (inView > 0 && !m_heights.contains(m.get())) {
                auto* row = new NewsItem(m, rowOptions(k, m));
                height = row->rowHeight();
                m_heights.insert(m.get(), height);
                m_premade.insert(k, row);
            } else {
                height = heightOf(m);
            }
            inView -= height;
            batch << ListRow{k, height};
        }
        if (!batch.isEmpty())
            m_list->insertRows(0, batch);
        m_syncedRows = m_list->itemCount();
        settling.reset();
        if (atHead && !batch.isEmpty() && nearTop)
            bar->setValue(0);
        // Rows the list did not show after all (the view moved meanwhile) are made when shown.
        qDeleteAll(std::exchange(m_premade, {}));
        _awayFromTop = bar->value() > kAwayFromTop;
        return;
    }
    QList<NewsModelPtr> shown;
    QSet<QString> keys;
    std::deque<SyncedRecord> synced;
    qsizetype hidden = 0;
    for (const NewsModelPtr& m : _messages) {
        const bool visible = FlashVisibilityPolicy::shouldRenderInMainList(*m);
        synced.push_back({m, visible});
        if (!visible) {
            ++hidden;
            continue;
        }
        const QString k = keyOf(*m);
        if (keys.contains(k))
            continue;
        keys.insert(k);
        shown << m;
    }
    // Rows that left go first; then every wanted row is put in its place, or updated when its
    // record object changed. Rows that stay are not touched.
    for (const QString& k : m_rowModels.keys())
        if (!keys.contains(k)) {
            m_list->removeRow(k);
            // Heights are kept by record address; a record that left must not lend its
            // height to a later one made at the same address.
            m_heights.remove(m_rowModels.value(k).get());
            m_rowModels.remove(k);
        }
    std::optional<Anchor> anchor;
    // Rows that stay keep their widgets, so they must already stand in the wanted order; a
    // record that moved (a page that overlaps the list) makes the rows again in order.
    {
        QStringList staying;
        for (int r = 0; r < m_list->rows().count(); ++r)
            staying << m_list->rows().keyAt(r);
        int at = 0;
        bool ordered = true;
        for (const NewsModelPtr& m : shown) {
            if (at == staying.size())
                break;
            const QString k = keyOf(*m);
            if (!m_rowModels.contains(k))
                continue;
            if (staying.at(at) != k) {
                ordered = false;
                break;
            }
            ++at;
        }
        if (!ordered) {
            anchor = readingAnchor();
            m_list->clearRows();
            m_rowModels.clear();
            m_rowsLayout = rowLayout();
        }
    }
    int i = 0;
    QList<ListRow> batch;
    int batchAt = 0;
    bool atHead = false;
    auto flush = [&] {
        if (!batch.isEmpty())
            m_list->insertRows(batchAt, batch);
        batch.clear();
    };
    for (const NewsModelPtr& m : shown) {
        const QString k = keyOf(*m);
        auto it = m_rowModels.find(k);
        if (it == m_rowModels.end()) {
            if (batch.isEmpty())
                batchAt = i;
            atHead |= i == 0 && m_list->itemCount() > 0;
            m_rowModels.insert(k, m);
            batch << ListRow{k, heightOf(m)};
        } else {
            flush();
            if (it->get() != m.get()) {
                m_heights.remove(it->get());
                *it = m;
                m_list->updateRow(k, heightOf(m));
            }
        }
        ++i;
    }
    flush();
    if (anchor)
        restoreAnchor(*anchor);
    m_synced = std::move(synced);
    m_syncedHidden = hidden;
    m_syncedRows = m_list->itemCount();
    settling.reset();
    // Near the top a new item shows: the list keeps a reader's place, which a few pixels
    // down would put it out of sight.
    if (atHead && nearTop)
        bar->setValue(0);
    _awayFromTop = bar->value() > kAwayFromTop;
}

void NewsView::rebuild()
{
    syncRows();
    m_list->setHasMore(_autoLoadMore);
    const bool hint = NewsFilterFacade::hasAnyFilter() && _messages.size() < 5;
    m_footerText->setText(QStringLiteral("<a href=\"more\" style=\"color:%1;text-decoration:none\">点击加载更多</a>")
                              .arg(SkinMgr::palette().onSurface.name()));
    m_footerText->setVisible(!_loadingMore);
    m_footerHint->setVisible(hint && !_loadingMore);
    QPalette hp = m_footerHint->palette();
    hp.setColor(QPalette::WindowText, SkinMgr::palette().onSurfaceLow);
    m_footerHint->setPalette(hp);
    m_loginTip->setVisible(_showLoginTip);
    if (_showLoginTip)
        m_loginTip->raise();
    for (NewsPageButton* b : {m_pageUp, m_pageDown, m_toTop}) {
        b->setVisible(_awayFromTop);
        if (_awayFromTop)
            b->raise();
    }
    placePageButtons();
    // Back at the top the reader sees what came.
    if (!_awayFromTop)
        m_unseenNew = 0;
    updateNewNotice();
}

void NewsView::applySkin()
{
    // The rows lie on the list's viewport, which takes its ground from the list.
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Window, SkinMgr::surface());
    m_list->setPalette(pal);
    // Rows take their colours when made; only those in view have a widget, the others are
    // made in the new skin when they come into view.
    for (auto it = m_rowModels.cbegin(); it != m_rowModels.cend(); ++it)
        if (m_list->rowWidget(it.key()))
            m_list->updateRow(it.key());
    rebuild();
    update(); // the painted parts above the list (top panel, edition switch, slides)
}

void NewsView::syncMiniRow()
{
    // The top bar leaves these two out in the mini-window layout; they move to a row of their own.
    const bool mini = WindowUtil::instance().isMiniWindow();
    m_miniRow->setVisible(mini);
    if (mini == (m_miniEdition != nullptr))
        return;
    auto* row = static_cast<QHBoxLayout*>(m_miniRow->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_miniEdition = nullptr;
    m_miniSlides = nullptr;
    if (!mini)
        return;
    m_miniEdition = new NewsEditionSegment(m_miniRow);
    row->addWidget(m_miniEdition, 0, Qt::AlignVCenter);
    m_miniSlides = new NewsTopSlideList(m_miniRow);
    row->addWidget(m_miniSlides, 1, Qt::AlignVCenter);
}

void NewsView::placePageButtons()
{
    // Up over down in the bottom right corner; back to top above them, 60 over the bottom.
    const int right = width() - kButtonsRight;
    m_pageDown->move(right - kPageButton, height() - 8 - kPageButton);
    m_pageUp->move(right - kPageButton, height() - 8 - 2 * kPageButton);
    m_toTop->move(right - kPageButton / 2 - kTopButton / 2, height() - 60 - kTopButton);
}

void NewsView::updateNewNotice()
{
    const bool shown = _awayFromTop && m_unseenNew > 0;
    m_newNotice->setVisible(shown);
    if (!shown)
        return;
    const SkinPalette& p = SkinMgr::palette();
    // Set again only when the skin changed it: a new sheet restyles the button, and the
    // notice is passed here for every item that comes while the reader is away.
    const QString sheet = QStringLiteral("QPushButton#newItemsNotice{background:%1;color:#FFFFFF;border:none;"
                                         "border-radius:14px;padding:0 14px;}")
                              .arg(p.primary.name());
    if (m_newNotice->styleSheet() != sheet)
        m_newNotice->setStyleSheet(sheet);
    m_newNotice->setText(QStringLiteral("↑ %1 条新快讯").arg(m_unseenNew));
    m_newNotice->setFixedHeight(28);
    m_newNotice->adjustSize();
    const QPoint top = m_list->mapTo(this, QPoint(0, 0));
    m_newNotice->move(top.x() + (m_list->width() - m_newNotice->width()) / 2, top.y() + 12);
    m_newNotice->raise();
}

void NewsView::onVoicePlay()
{
    // Only the rows that gain or lose the voicing mark are made again.
    const QString now = VoiceMag::instance().strCurPlayVoiceId;
    const QString before = m_voicingId;
    m_voicingId = now;
    for (const QString& id : {before, now})
        if (!id.isEmpty() && m_rowModels.contains(id))
            m_list->updateRow(id);
    rebuild();
}

QStringList NewsView::rowKeys() const
{
    QStringList out;
    for (int i = 0; i < m_list->rows().count(); ++i)
        out << m_list->rows().keyAt(i);
    return out;
}

QString NewsView::footerText() const
{
    QString out = m_footerText->isVisible() || !m_footerText->isHidden() ? QStringLiteral("点击加载更多") : QString();
    if (!m_footerHint->isHidden())
        out += QLatin1Char('\n') + m_footerHint->text();
    return out;
}

void NewsView::resizeEvent(QResizeEvent*)
{
    m_loginTip->setGeometry(0, height() - m_loginTip->height(), width(), m_loginTip->height());
    placePageButtons();
    updateNewNotice();
    queueRelayRows();
}

void NewsView::onScroll()
{
    if (m_settlingRows)
        return; // the rows moved under the reader; syncRows settles the place
    const int offset = m_list->verticalScrollBar()->value();
    const bool away = offset > kAwayFromTop;
    if (away != _awayFromTop) {
        _awayFromTop = away;
        rebuild();
    }
    if (_showLoginTip && _loginTipOffset && *_loginTipOffset - offset > 100)
        setLoginTip(false);
    _scrollInsertBuffer->onScrollActivity();
}

void NewsView::setLoginTip(bool shown)
{
    _showLoginTip = shown;
    if (!shown)
        _loginTipOffset.reset();
    rebuild();
}

void NewsView::_onScrollInsertIdle(const QList<NewsModelPtr>& items)
{
    // A reload while they were held may have listed them already.
    QSet<QString> listed;
    for (const NewsModelPtr& m : std::as_const(_messages))
        if (m && !m->id.isEmpty())
            listed.insert(m->id);
    for (const NewsModelPtr& m : items)
        if (!listed.contains(m->id))
            _messages.prepend(m);
    rebuild();
}

void NewsView::_historyUpdateListItem(const NewsCategoryPtr& category)
{
    if (!category)
        return;
    _pCurCategModel = category;
    _loadingMore = false;
    // A page that brought nothing from this cursor is all there is below it: scrolling does
    // not ask for it again (the footer still does).
    m_exhaustedFrom = category->lastPageCount == 0 ? m_pagingFrom : std::nullopt;
    m_pagingFrom.reset();
    if (!category->newsList.isEmpty()) {
        _autoLoadMore = true;
        _reloadData(category->name);
        return;
    }
    LogUtils::i(QStringLiteral("[NewsView] history空 iReq=") + QString::number(category->lastPageCount)
                + QStringLiteral(" id=") + QString::number(category->id));
    _messages.clear();
    _knownIds.clear();
    _settledIds.clear();
    _autoLoadMore = false;
    rebuild();
    _emptyFilterGuard->markListEmpty();
    QTimer::singleShot(0, this, [this] { _emptyFilterGuard->updateTimerState(); });
}

void NewsView::_reloadData(const QString& reason, bool remakeRows)
{
    if (!_pCurCategModel || _pCurCategModel->newsList.isEmpty()) {
        _messages.clear();
        _knownIds.clear();
        _settledIds.clear();
        _autoLoadMore = false;
        rebuild();
        _emptyFilterGuard->markListEmpty();
        QTimer::singleShot(0, this, [this] { _emptyFilterGuard->updateTimerState(); });
        return;
    }
    QList<NewsModelPtr> kept;
    QSet<QString> ids;
    for (const NewsModelPtr& m : _pCurCategModel->newsList) {
        if (!m || !FlashVisibilityPolicy::passesNormalListFilters(*m))
            continue;
        if (ids.contains(m->id))
            continue;
        ids.insert(m->id);
        kept << m;
    }
    // Newest first, whichever road filled the category (a day's header shares its first
    // item's time and stays before it).
    std::stable_sort(kept.begin(), kept.end(), [](const NewsModelPtr& a, const NewsModelPtr& b) {
        auto key = [](const NewsModelPtr& m) {
            return m->sourceTime.isValid() ? m->sourceTime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        };
        return key(a) > key(b);
    });
    _messages = kept;
    _knownIds = ids;
    _settledIds = ids;
    if (kept.isEmpty())
        _autoLoadMore = false;
    const std::optional<Anchor> anchor = readingAnchor();
    if (remakeRows) {
        // Every row is remade: the font size or fold setting may have changed.
        m_heights.clear();
        m_list->clearRows();
        m_rowModels.clear();
        m_synced.clear();
        m_syncedHidden = 0;
    }
    rebuild();
    // The row read is gone (a fresh list after a filter change): such a list starts at its top.
    if (anchor && !restoreAnchor(*anchor))
        m_list->verticalScrollBar()->setValue(0);
    if (_messages.isEmpty())
        _emptyFilterGuard->markListEmpty();
    else
        _emptyFilterGuard->markListHasContent();
    LogUtils::i(QStringLiteral("[NewsView] 列表 raw=") + QString::number(_pCurCategModel->newsList.size())
                + QStringLiteral(" 筛选后=") + QString::number(kept.size()) + QLatin1Char(' ') + reason);
    _syncBookmarkForModels(_messages);
    QTimer::singleShot(0, this, [this] {
        _checkContentHeight();
        _emptyFilterGuard->updateTimerState();
    });
}

void NewsView::_checkContentHeight()
{
    if (m_list->verticalScrollBar()->maximum() <= 0 && _autoLoadMore) {
        _autoLoadMore = false;
        rebuild();
    }
}

void NewsView::onSettingsChanged()
{
    _emptyFilterGuard->recordUserAction();
    _autoLoadMore = true;
    const bool major = storedBool("bNewsMajor");
    const bool article = storedBool("bNewsArticle");
    const bool majorChanged = major != _importantOnly;
    const bool articleChanged = article != _articleOnly;
    _importantOnly = major;
    _articleOnly = article;
    if (majorChanged)
        _importantJustOn = major;
    if (articleChanged)
        _articleJustOn = article;
    if (majorChanged || articleChanged)
        _requestHistoryData(true);
    else
        _reloadData(QStringLiteral("设置刷新"), true);
    QTimer::singleShot(0, this, [this] { _emptyFilterGuard->updateTimerState(); });
}

void NewsView::_loadMoreMessages()
{
    if (_loadingMore)
        return;
    _emptyFilterGuard->recordUserAction();
    _loadingMore = true;
    rebuild();
    if (!Session::current().isSignedIn()) {
        _showLoginTip = true;
        _loginTipOffset = m_list->verticalScrollBar()->value();
        _loadingMore = false;
        rebuild();
        return;
    }
    QPointer<NewsView> alive(this);
    const int generation = ++m_loadGeneration;
    QTimer::singleShot(1000, this, [alive, generation] {
        if (!alive)
            return;
        alive->_requestHistoryData(false);
        // A request the engine skips brings no page; let the reader try again after a while
        // (this request's wait only: a later one keeps its own).
        QTimer::singleShot(60 * 1000, alive, [alive, generation] {
            if (alive && alive->_loadingMore && alive->m_loadGeneration == generation) {
                alive->_loadingMore = false;
                alive->rebuild();
            }
        });
    });
}

void NewsView::_requestHistoryData(bool forceClean)
{
    if (!_pCurCategModel)
        return;
    const QDateTime now = corekit::Clock::now();
    if (storedBool("bNewsMajor") || storedBool("bNewsArticle")) {
        const bool fresh = forceClean || _importantJustOn || _articleJustOn;
        const QDateTime from = fresh || !_pCurCategModel->oldestTime.isValid() ? now : _pCurCategModel->oldestTime;
        QPointer<NewsView> alive(this);
        NewsMajorRequestMag::instance().reqFilteredHistory(
            from, _pCurCategModel, fresh, NewsFilterFacade::importantOnly(),
            NewsFilterFacade::articleOnly() ? std::optional<int>(2) : std::nullopt, [alive, fresh] {
                if (!alive)
                    return;
                alive->_historyUpdateListItem(alive->_pCurCategModel);
                if (fresh)
                    alive->_importantJustOn = alive->_articleJustOn = false;
            });
        return;
    }
    const QDateTime from = forceClean || !_pCurCategModel->oldestTime.isValid() ? now : _pCurCategModel->oldestTime;
    m_pagingFrom = forceClean ? std::nullopt : std::optional<QDateTime>(from);
    NewsMag::instance().reqNewshistory(from, _pCurCategModel, forceClean);
}

QStringList NewsView::bookmarkKeys(const QList<NewsModelPtr>& items)
{
    QStringList keys;
    for (const NewsModelPtr& m : items) {
        const QString id = m ? m->id.trimmed() : QString();
        if (id.isEmpty())
            continue;
        keys << QStringLiteral("flash:") + id;
        if (keys.size() == kMaxBookmarkKeys)
            break;
    }
    return keys;
}

void NewsView::_syncBookmarkForModels(const QList<NewsModelPtr>& items)
{
    if (_bookmarkSyncBusy || !Session::current().isSignedIn())
        return;
    const QStringList keys = bookmarkKeys(items);
    if (keys.isEmpty())
        return;
    _bookmarkSyncBusy = true;
    QPointer<NewsView> alive(this);
    BookmarkCacheMag::instance().syncBatchCheck(keys, [alive](const QString& error) {
        if (!error.isEmpty())
            LogUtils::e(QStringLiteral("[NewsView] batch-check 失败: ") + error);
        if (alive)
            alive->_bookmarkSyncBusy = false;
    });
}

void NewsView::animateScrollTo(int offset, int ms)
{
    QScrollBar* bar = m_list->verticalScrollBar();
    auto* a = new QPropertyAnimation(bar, "value", this);
    a->setDuration(ms);
    a->setEasingCurve(QEasingCurve::OutCubic);
    a->setEndValue(offset);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void NewsView::_scrollUp()
{
    QScrollBar* bar = m_list->verticalScrollBar();
    animateScrollTo(std::max(0, bar->value() - m_list->viewport()->height()), 300);
}

void NewsView::_scrollDown()
{
    QScrollBar* bar = m_list->verticalScrollBar();
    animateScrollTo(std::min(bar->maximum(), bar->value() + m_list->viewport()->height()), 300);
}

void NewsView::_scrollToTop() { animateScrollTo(0, 500); }

void NewsView::_showEmptyFilterDialog()
{
    DialogUtils::ConfirmOptions o;
    o.confirmText = QStringLiteral("继续保留");
    o.cancelText = QStringLiteral("恢复默认");
    QPointer<NewsView> alive(this);
    DialogUtils::showConfirmDialog(QStringLiteral("您对快讯做了筛选，可能导致消息内容变少，是否继续保留筛选？"), this,
                                   QStringLiteral("提示"), o, [alive](std::optional<DialogResult> r) {
                                       if (!alive || !r)
                                           return;
                                       if (*r == DialogResult::confirm)
                                           alive->_loadMoreMessages();
                                       else if (*r == DialogResult::cancel) {
                                           alive->_emptyFilterGuard->recordUserAction();
                                           NewsFilterFacade::resetAll();
                                       }
                                   });
}

} // namespace app
