/*
 * Builds the settings drop-down and applies each choice as it is made. A control's callback
 * changes the facade, local storage or the skin, records a usage event and, except for the font
 * size, calls rebuild(), which throws the child widgets away and makes new ones from the current
 * state. A skin change leads to the same rebuild(). The hot-level block is replaced as well, so
 * its hover and, after a change of selection, its painted colours are handed from the old block to
 * the new one.
 */
#include "app/newsview/newsfilterpanel.h"
#include "app/calendar/calendarabview.h"

#include "app/core/collectdatamag.h"
#include "app/news/flashvisibility.h"
#include "corekit/clock.h"
#include "corekit/localstorageutil.h"
#include "corekit/notifycenter.h"
#include "uikit/controls/customslider.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/selection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace app {

using corekit::LocalStorageUtil;
using corekit::NotifyCenter;
using corekit::NotifyKey;

namespace {

// One function shared by all panels, created on first use; it stays empty until setThemeApplier()
// fills it, which tapTheme() checks for.
std::function<void(int)>& themeApplier()
{
    static std::function<void(int)> f;
    return f;
}

// The fallback counts only when the key has no value; a stored false is returned as false.
bool stored(const char* key, bool absent)
{
    return LocalStorageUtil::getBool(QString::fromLatin1(key)).value_or(absent);
}

// The colour is fixed when the label is made. A label follows a skin change only because rebuild()
// replaces it.
QLabel* label(const QString& text, double px, int weight, QColor color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(px, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QPushButton* textButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(FontTable::uiFont(13, 400));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;padding:0 4px;}").arg(SkinMgr::primary().name()));
    return b;
}

// A theme card: the picture with its label under it; the chosen one has an accent border.
class ThemeCard : public QWidget {
public:
    ThemeCard(QString text, QString picture, bool selected, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_pic(std::move(picture)), m_selected(selected), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("themeCard"));
        // NewsFilterPanel::themeCard() finds a card by this name. The selected state never changes
        // within a card; another choice means new cards.
        setAccessibleName(m_text);
        setProperty("selected", m_selected);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(120, 83 + 26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF pic(0, 0, 120, 83);
        QPainterPath clip;
        // Inset by 1 px because the border is stroked along this same path: a 1.5 px pen reaches
        // 0.75 px outwards and still lies within the widget.
        clip.addRoundedRect(pic.adjusted(1, 1, -1, -1), 6, 6);
        const QPixmap px(QStringLiteral(":/") + m_pic);
        p.save();
        p.setClipPath(clip);
        if (!px.isNull())
            p.drawPixmap(pic.toRect(), px);
        else
            p.fillRect(pic, SkinMgr::surfaceLight());
        // Drops the clip, which would otherwise cut off the outer half of the border and the whole
        // label below the picture.
        p.restore();
        p.setPen(QPen(m_selected ? SkinMgr::primary() : SkinMgr::outLine(), m_selected ? 1.5 : 1));
        p.drawPath(clip);
        p.setPen(m_selected ? SkinMgr::primary() : SkinMgr::onSurface());
        p.setFont(FontTable::uiFont(13, m_selected ? 600 : 400));
        p.drawText(QRectF(0, 83, 120, 26), Qt::AlignCenter, m_text);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release outside the card does nothing, so a press can be called off by dragging away.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    QString m_text, m_pic;
    bool m_selected;
    std::function<void()> m_onTap;
};

} // namespace

// --- NewsHotLevelBlock ---

NewsHotLevelBlock::NewsHotLevelBlock(std::function<void(const QString&)> onTap, std::optional<int> hover, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_hover(hover)
{
    setObjectName(QStringLiteral("hotLevelBlock"));
    setFixedHeight(kHeight);
    // Without tracking, move events arrive only while a button is held and the bars would not
    // react to hovering.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    for (int i = 0; i < 4; ++i) {
        auto* a = new QVariantAnimation(this);
        a->setDuration(kColourMs);
        // Each bar has its own animation writing its own slot of m_shown, so one bar can fade
        // while the others rest.
        connect(a, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& v) {
            m_shown[size_t(i)] = v.value<QColor>();
            update();
        });
        m_anim[size_t(i)] = a;
        // Shown and target start equal, so a new block appears in its final colours, a passed-in
        // hover included, with no fade.
        m_shown[size_t(i)] = m_target[size_t(i)] = barColor(i);
    }
}

// Makes the given colours both shown and target, then lets retarget() compare them with
// barColor(). Only bars whose colour really differs fade; the others stay still. The animations
// are stopped first so that no running one overwrites the colours set here.
void NewsHotLevelBlock::startFrom(const Colours& shown)
{
    for (int i = 0; i < 4; ++i) {
        m_anim[size_t(i)]->stop();
        m_shown[size_t(i)] = shown[size_t(i)];
        m_target[size_t(i)] = shown[size_t(i)];
    }
    retarget();
}

void NewsHotLevelBlock::retarget()
{
    for (int i = 0; i < 4; ++i) {
        const QColor to = barColor(i);
        // Compared with the target, not the shown colour: a fade already on its way to this colour
        // runs on instead of starting over.
        if (to == m_target[size_t(i)])
            continue;
        m_target[size_t(i)] = to;
        QVariantAnimation* a = m_anim[size_t(i)];
        a->stop();
        // Starts from the colour on screen, so a fade reversed halfway, as when the mouse leaves
        // early, does not jump.
        a->setStartValue(m_shown[size_t(i)]);
        a->setEndValue(to);
        a->start();
    }
    update();
}

// At the panel's preferred 414 px, less the two 16 px margins, the row is 382 wide and a bar is
// (382 - 36) / 4 = 86.5. Rows narrower than the gaps give 0, not a negative width.
double NewsHotLevelBlock::levelWidth(double rowWidth) { return std::max(0.0, rowWidth - 3.0 * kGap) / 4.0; }

QList<QRectF> NewsHotLevelBlock::ticks(double rowWidth, double baseline)
{
    QList<QRectF> out;
    for (int i = 0; i < kTicks; ++i) {
        // Ticks 0, 12, 24, 36 and 48 are long, which splits the ruler into four equal parts.
        const bool isLong = i % 12 == 0;
        const double w = isLong ? 1.0 : 0.5;
        const double h = isLong ? 20.0 : 6.0;
        // Spread evenly: the first at the left edge, the last ending at the right edge.
        const double x = (rowWidth - w) * i / (kTicks - 1);
        out << QRectF(x, baseline - h, w, h);
    }
    return out;
}

QRectF NewsHotLevelBlock::barRect(int level) const
{
    // A level's bar begins one bar and one gap after the one before: in a row 382 wide, level 2
    // starts at 2 * (86.5 + 12) = 197.
    const double w = levelWidth(width());
    return {level * (w + kGap), 26, w, 4};
}

QColor NewsHotLevelBlock::barColor(int level) const
{
    // value() yields an empty string for a level outside the list, where indexing would be out of
    // bounds. The selection is read from the facade on each call, so a change made there shows at
    // the next retarget() or rebuild.
    const QString text = NewsFilterPanel::kHotLevels.value(level);
    const bool on = NewsFilterFacade::hotSelected().contains(text) || m_hover == level;
    return on ? NewsFilterPanel::hotColor(text) : SkinMgr::outLine();
}

void NewsHotLevelBlock::setHoverLevel(std::optional<int> level)
{
    // Mouse moves call this constantly; returning early spares a repaint while the mouse stays
    // over the same bar.
    if (level == m_hover)
        return;
    m_hover = level;
    retarget();
}

// The target is larger than the 4 px bar: everything from y 20 down counts, label included, while
// the ruler above does not. The 12 px gaps between bars belong to no level, so hovering there
// clears the hover.
std::optional<int> NewsHotLevelBlock::levelAt(QPointF pos) const
{
    for (int i = 0; i < 4; ++i) {
        const QRectF r = barRect(i);
        if (pos.x() >= r.left() && pos.x() <= r.right() && pos.y() >= 20)
            return i;
    }
    return std::nullopt;
}

void NewsHotLevelBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const QRectF& t : ticks(width()))
        p.fillRect(t, SkinMgr::onSurfaceLowest());
    p.setFont(FontTable::uiFont(12, 400));
    for (int i = 0; i < 4; ++i) {
        const QRectF r = barRect(i);
        QPainterPath bar;
        bar.addRoundedRect(r, 2, 2);
        // Paints the eased colour; using barColor() here would skip the fade.
        p.fillPath(bar, shownColor(i));
        // Only a selected level colours its label; hovering colours the bar alone, which keeps the
        // two states apart.
        p.setPen(NewsFilterFacade::hotSelected().contains(NewsFilterPanel::kHotLevels[i]) ? shownColor(i) : SkinMgr::onSurfaceLow());
        p.drawText(QRectF(r.left(), 34, r.width(), 18), Qt::AlignCenter, NewsFilterPanel::kHotLevels[i]);
    }
}

void NewsHotLevelBlock::mouseMoveEvent(QMouseEvent* e) { setHoverLevel(levelAt(e->position())); }
void NewsHotLevelBlock::leaveEvent(QEvent*) { setHoverLevel(std::nullopt); }

void NewsHotLevelBlock::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // In the panel this callback ends in rebuild(), which replaces this very block; it survives
    // the handler because rebuild() uses deleteLater().
    if (const auto level = levelAt(e->position()); level && m_onTap)
        m_onTap(NewsFilterPanel::kHotLevels[*level]);
}

// --- NewsFilterPanel ---

void NewsFilterPanel::setThemeApplier(std::function<void(int)> apply) { themeApplier() = std::move(apply); }

QColor NewsFilterPanel::hotColor(const QString& level)
{
    if (level == QStringLiteral("火"))
        return SkinMgr::onHot1Light();
    if (level == QStringLiteral("热"))
        return SkinMgr::onHot2Light();
    if (level == QStringLiteral("沸"))
        return SkinMgr::onHot3Light();
    // Reached by the fourth level and by any unknown text; unlike the other three, this colour
    // does not depend on the skin.
    return QColor::fromRgba(0xFFE24034);
}

NewsFilterPanel::NewsFilterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsFilterPanel"));
    // kWidth where it stands alone; a drop-down that scrolls has less beside its scroll bar,
    // and the panel takes that, so both sides keep their margin.
    setMinimumWidth(kMinWidth);
    setAutoFillBackground(true);
    m_major = stored("bNewsMajor", false);
    m_article = stored("bNewsArticle", false);
    // Start-up writes true when the key is absent; rows and panel agree on true.
    m_stack = stored("bNewsStack", true);
    m_autoTheme = stored("strAutoTheme", false);
    // The size is stored as a double but the slider works in whole steps, so a fraction is
    // dropped: 15.7 becomes 15.
    m_fontSize = int(std::floor(LocalStorageUtil::getDouble(QStringLiteral("strFontSize")).value_or(kFontDefault)));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(16, 12, 16, 16);
    m_col->setSpacing(10);
    // The constructor has no other route to rebuild(), so the rows are made when this callback
    // runs. Members that rebuild() reads, m_col above all, must be set before this line.
    SkinMgr::follow(this, [this] { rebuild(); });
}

NewsFilterPanel::~NewsFilterPanel() { m_state.dispose(); }

void NewsFilterPanel::record(const QString& option, ordered_json value)
{
    UsageEventArgs a;
    a.mn = option;
    a.opp = std::move(value);
    CollectDataMag::instance().addEventData(QStringLiteral("1"), QStringLiteral("快讯页"), a);
}

// Looks the box up by the accessible name given in rebuild(); null when there is none. The pointer
// is good only until the next rebuild, so callers should not keep it.
SelectableItem* NewsFilterPanel::checkItem(const QString& l) const
{
    for (auto* c : m_checks)
        if (c->accessibleName() == l)
            return c;
    return nullptr;
}

QWidget* NewsFilterPanel::themeCard(const QString& l) const
{
    for (auto* c : m_themeCards)
        if (c->accessibleName() == l)
            return c;
    return nullptr;
}

QString NewsFilterPanel::selectedTheme() const
{
    // The automatic choice goes first: the skin is then light or dark as well, and would otherwise
    // be reported as the user's pick.
    if (m_autoTheme)
        return QStringLiteral("自动");
    return SkinMgr::isDark() ? QStringLiteral("深色") : QStringLiteral("浅色");
}

void NewsFilterPanel::setCheck(const QString& l, bool value)
{
    record(l, value ? "open" : "close");
    if (l == QStringLiteral("只看重要")) {
        m_major = value;
        NewsFilterFacade::setImportantOnly(value);
    } else if (l == QStringLiteral("只看文章")) {
        m_article = value;
        NewsFilterFacade::setArticleOnly(value);
    } else if (l == QStringLiteral("折叠快讯")) {
        // The two filters above go through the facade; folding has no facade call here, so the
        // value is stored and announced directly.
        m_stack = value;
        LocalStorageUtil::setData(QStringLiteral("bNewsStack"), value);
        NotifyCenter::instance().postNotification(NotifyKey::strChangeNewsSetting);
    }
    rebuild();
}

void NewsFilterPanel::tapHot(const QString& level)
{
    // Toggled before the list is read, so the event holds the selection as it stands after the
    // tap.
    NewsFilterFacade::toggleHot(level);
    ordered_json list = ordered_json::array();
    for (const QString& s : NewsFilterFacade::hotSelected())
        list.push_back(s.toStdString());
    record(QStringLiteral("热度筛选"), list);
    // Must be set before rebuild(), which reads it to decide whether the new bars ease from the
    // old colours and then clears it.
    m_hotChanged = true;
    rebuild();
}

void NewsFilterPanel::selectAllHot()
{
    NewsFilterFacade::selectAllHot();
    record(QStringLiteral("热度筛选"), "全选");
    m_hotChanged = true;
    rebuild();
}

void NewsFilterPanel::resetHot()
{
    record(QStringLiteral("热度筛选"), "恢复默认");
    NewsFilterFacade::clearHot();
    // The hover is cleared on the old block because rebuild() copies it to the new one; a bar
    // still hovered would stay coloured after the reset.
    if (m_hot)
        m_hot->setHoverLevel(std::nullopt);
    m_hotChanged = true;
    rebuild();
}

// Taps within 200 ms of an accepted one are dropped: after a tap at 1000 ms one at 1199 is ignored
// and one at 1200 counts. Ignored taps do not extend the guard.
bool NewsFilterPanel::tapTheme(const QString& l)
{
    const qint64 now = corekit::Clock::nowMs();
    if (now < m_themeGuardUntil)
        return false;
    m_themeGuardUntil = now + kThemeGuardMs;
    const bool isAuto = l == QStringLiteral("自动");
    m_autoTheme = isAuto;
    // Stored before the theme is applied, so whatever reads the key during the switch finds the
    // new choice.
    LocalStorageUtil::setData(QStringLiteral("strAutoTheme"), isAuto);
    // Only dark maps to 1; the automatic choice passes 0 just like light, and the two differ by
    // the stored flag alone.
    const int index = l == QStringLiteral("深色") ? 1 : 0;
    if (themeApplier())
        themeApplier()(index);
    else
        SkinMgr::setSkinIndex(index);
    record(QStringLiteral("外观"), l.toStdString());
    // Needed even when the skin stays the same, as from light to automatic on a light skin, since
    // the accent border has to move to another card.
    rebuild();
    return true;
}

// Keeps the size within 13 to 43, so 50 is stored as 43. There is no rebuild here: it would
// replace the slider that is reporting the value.
void NewsFilterPanel::releaseFont(int value)
{
    m_fontSize = std::clamp(value, kFontMin, kFontMax);
    const double v = m_fontSize;
    // Written as a double because the constructor reads the key with getDouble().
    LocalStorageUtil::setData(QStringLiteral("strFontSize"), v);
    NotifyCenter::instance().postNotification(NotifyKey::strChangeNewsSetting);
    record(QStringLiteral("字体大小"), QString::number(v, 'f', 1).toStdString());
}

void NewsFilterPanel::resetFont()
{
    // The member is set along with the slider because the next rebuild() creates a new slider from
    // m_fontSize.
    m_fontSize = kFontDefault;
    if (m_slider)
        m_slider->setValue(kFontDefault);
    LocalStorageUtil::setData(QStringLiteral("strFontSize"), double(kFontDefault));
    NotifyCenter::instance().postNotification(NotifyKey::strChangeNewsSetting);
    record(QStringLiteral("字体大小"), "恢复默认");
}

// Empties the column and fills it again from the members, the facade and the skin. It often runs
// inside a signal or mouse handler of a widget it removes, so widgets go through deleteLater() and
// live until control is back in the event loop.
void NewsFilterPanel::rebuild()
{
    while (QLayoutItem* item = m_col->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* l = item->layout()) {
            // Deleting a layout does not delete the widgets it arranged, so they are taken out one
            // by one. This goes one level deep, which suits rows that hold widgets and stretches
            // only; a layout nested inside a row would need its own pass.
            while (QLayoutItem* sub = l->takeAt(0)) {
                if (sub->widget())
                    sub->widget()->deleteLater();
                delete sub;
            }
        }
        delete item;
    }
    // These lists still point to the widgets just scheduled for deletion and must be emptied
    // before the new ones are added.
    m_checks.clear();
    m_themeCards.clear();
    // The panel's own ground, so its text reads in any host (the drop-down's card is the same colour).
    QPalette ground = palette();
    ground.setColor(QPalette::Window, SkinMgr::popUpColor());
    setPalette(ground);
    const QColor text = SkinMgr::onSurface(), low = SkinMgr::onSurfaceLow();
    // The returned row belongs to no layout yet. It ends in a stretch, so buttons a caller adds
    // afterwards sit at the right edge.
    auto heading = [&](const QString& t, const QString& note = {}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(label(t, 15, 600, text, this));
        if (!note.isEmpty())
            row->addWidget(label(note, 12, 400, low, this));
        row->addStretch(1);
        return row;
    };

    m_col->addLayout(heading(QStringLiteral("筛选"), QStringLiteral("(会影响语音播报)")));
    auto* checks = new QHBoxLayout;
    checks->setSpacing(8);
    const QList<QPair<QString, bool>> items{{QStringLiteral("只看重要"), m_major},
                                            {QStringLiteral("只看文章"), m_article},
                                            {QStringLiteral("折叠快讯"), m_stack}};
    for (const auto& [name, on] : items) {
        // The callback keeps its own copy of the name, since the list it comes from is gone when
        // the box is clicked.
        auto* c = new SelectableItem(name, on, [this, name = name](bool v) { setCheck(name, v); }, false, {}, false, this);
        c->setAccessibleName(name);
        m_checks << c;
        checks->addWidget(c, 1);
    }
    m_col->addLayout(checks);

    auto* hotHead = heading(QStringLiteral("热度筛选"), QStringLiteral("可多选"));
    auto* all = textButton(QStringLiteral("全选"), this);
    all->setObjectName(QStringLiteral("hotSelectAll"));
    connect(all, &QPushButton::clicked, this, [this] { selectAllHot(); });
    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 12);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, SkinMgr::outLine());
    divider->setPalette(dp);
    auto* reset = textButton(QStringLiteral("恢复默认"), this);
    reset->setObjectName(QStringLiteral("hotReset"));
    connect(reset, &QPushButton::clicked, this, [this] { resetHot(); });
    hotHead->addWidget(all);
    hotHead->addWidget(divider);
    hotHead->addWidget(reset);
    m_col->addLayout(hotHead);
    // m_hot still points to the old block here. Its deletion is only scheduled, so its hover and
    // colours can be read, but this must come before m_hot is assigned the new block.
    const std::optional<int> hover = m_hot ? m_hot->hoverLevel() : std::nullopt;
    // Empty unless the selection changed: after a skin change or another option the new bars take
    // their final colours at once instead of fading from outdated ones.
    const std::optional<NewsHotLevelBlock::Colours> before =
        m_hot && m_hotChanged ? std::optional(m_hot->shownColours()) : std::nullopt;
    m_hotChanged = false;
    m_hot = new NewsHotLevelBlock([this](const QString& level) { tapHot(level); }, hover, this);
    if (before)
        m_hot->startFrom(*before);
    m_col->addWidget(m_hot);

    m_col->addLayout(heading(QStringLiteral("外观")));
    auto* cards = new QHBoxLayout;
    // Only the stretches part the cards, so the three fit beside a scroll bar too.
    cards->setSpacing(0);
    const QString chosen = selectedTheme();
    const QList<QPair<QString, QString>> themes{{QStringLiteral("浅色"), QStringLiteral("assets/image/color_win_ligth.png")},
                                                {QStringLiteral("深色"), QStringLiteral("assets/image/color_win_dark.png")},
                                                {QStringLiteral("自动"), QStringLiteral("assets/image/color_win_auto.png")}};
    for (int i = 0; i < themes.size(); ++i) {
        const QString name = themes[i].first;
        auto* card = new ThemeCard(name, themes[i].second, name == chosen, [this, name] { tapTheme(name); }, this);
        m_themeCards << card;
        cards->addWidget(card);
        // No stretch after the last card, so the first and last touch the row's edges and the free
        // width is shared by the two spaces between.
        if (i + 1 < themes.size())
            cards->addStretch(1);
    }
    m_col->addLayout(cards);

    auto* fontHead = heading(QStringLiteral("字体大小"));
    auto* fontReset = textButton(QStringLiteral("恢复默认"), this);
    fontReset->setObjectName(QStringLiteral("fontReset"));
    connect(fontReset, &QPushButton::clicked, this, [this] { resetFont(); });
    fontHead->addWidget(fontReset);
    m_col->addLayout(fontHead);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(label(QStringLiteral("小"), 12, 400, low, this));
    m_slider = new CustomSlider2(kFontMin, kFontMax, m_fontSize, this);
    m_slider->setObjectName(QStringLiteral("fontSlider"));
    // Connected after the slider has its starting value, so building the panel does not store or
    // record a font size.
    connect(m_slider, &CustomSlider2::changed, this, [this](int v) { releaseFont(v); });
    fontRow->addWidget(m_slider, 1);
    fontRow->addWidget(label(QStringLiteral("大"), 16, 400, low, this));
    m_col->addLayout(fontRow);

    m_col->addLayout(heading(QStringLiteral("多空")));
    m_ab = new CalendarABView(this);
    m_col->addWidget(m_ab);
    // A panel that is its own window has no parent layout to resize it and must fit itself to the
    // new content; an embedded one just reports that its size hint may have changed.
    if (isWindow())
        adjustSize();
    else
        updateGeometry();
}

// The width is fixed at 414 as a preference, while the height follows the layout; a host may still
// squeeze the panel down to kMinWidth.
QSize NewsFilterPanel::sizeHint() const { return {kWidth, QWidget::sizeHint().height()}; }

} // namespace app
