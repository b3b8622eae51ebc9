/*
 * Paints an emoji panel and edits the bound text field from it. The tab strip, the grid and the
 * bottom bar read the tab, the search flag and the config back from EmojiPicker, and report taps
 * through callbacks handed to them in build(). A change of tab, search mode or search text ends in
 * refreshGrid(), which works out the shown list and gives it to the grid. A pick or a backspace
 * goes straight to the field's text cursor, and a signal follows. Opening and closing set m_open
 * before fadeTo() runs, because the end of a fade reads it to decide on hiding.
 */
#include "uikit/controls/emojipicker.h"

#include "uikit/controls/emojidata.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

namespace app {

namespace {

// The search row made in build() takes this same height, so swapping the strip for the search
// field leaves the grid where it is.
constexpr int kEmojiTabsHeight = 36;
constexpr int kEmojiBarHeight = 36;
constexpr int kEmojiCellPadding = 14; // cell height over the glyph size
constexpr int kEmojiTabGlyph = 18;
constexpr int kEmojiIconSize = 20;

QFont emojiFont(int pixelSize)
{
    QFont f;
    // The colour font first; the UI fonts behind it for anything it lacks.
    f.setFamilies({QStringLiteral("Noto Color Emoji"), QString::fromLatin1(FontTable::kUiFamily)});
    f.setPixelSize(pixelSize);
    return f;
}

// Called after text was removed without the input method taking part, so that a half-composed
// input does not go on against text that is no longer there.
void emojiClearComposing()
{
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->reset();
}

} // namespace

// Document positions and block offsets are kept apart, both in UTF-16 units. Take a block starting
// at 5 that holds "ab" and a three-person ZWJ family of 8 units: a caret at 15 is offset 10, the
// finder steps back to offset 2, and positions 7 to 15 are removed.
bool graphemeBackspace(QTextCursor& cursor)
{
    if (cursor.isNull() || cursor.document()->isEmpty())
        return false;
    // A selection can be removed even with the caret at 0, so this test has to come before the
    // position check.
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        emojiClearComposing();
        return true;
    }
    const int pos = cursor.position();
    if (pos <= 0)
        return false;
    const QTextBlock block = cursor.block();
    const int inBlock = pos - block.position();
    int start = pos - 1; // a line break before the block's start
    // At offset 0 the block's text has nothing before the caret, so start stays on the separator,
    // and removing that joins this block to the one before.
    if (inBlock > 0) {
        const QString text = block.text();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(inBlock);
        const qsizetype prev = finder.toPreviousBoundary();
        start = block.position() + int(prev < 0 ? 0 : prev);
    }
    // The first call drops the anchor at start, the second extends the selection to the old caret;
    // without KeepAnchor nothing would be selected.
    cursor.setPosition(start);
    cursor.setPosition(pos, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    emojiClearComposing();
    return true;
}

// textCursor() returns a copy that edits the same document, so the copy is set back afterwards to
// make its caret the editor's own. A null editor counts as nothing changed.
template <typename Edit>
static bool graphemeBackspaceOn(Edit* edit)
{
    if (!edit)
        return false;
    QTextCursor c = edit->textCursor();
    const bool changed = graphemeBackspace(c);
    if (changed)
        edit->setTextCursor(c);
    return changed;
}

bool graphemeBackspace(QPlainTextEdit* edit) { return graphemeBackspaceOn(edit); }
bool graphemeBackspace(QTextEdit* edit) { return graphemeBackspaceOn(edit); }

// The category strip: the recents icon, then one glyph per group, and an indicator line that
// slides to the chosen tab.
class EmojiPicker::Tabs : public QWidget {
public:
    // Reads the picker's config while the picker is still being constructed, which works because
    // m_config is initialised before build() creates the strip.
    Tabs(EmojiPicker* picker, std::function<void(int)> onTap)
        : QWidget(picker), m_picker(picker), m_onTap(std::move(onTap))
    {
        setFixedHeight(kEmojiTabsHeight);
        setMouseTracking(true);
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(picker->config().indicatorMs);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_indicatorX = v.toDouble();
            update();
        });
    }

    // Divides the width in fractions of a pixel, so no gap collects at the right end: 10 tabs over
    // 325 px are 32.5 px each, and tab 3 starts at 97.5.
    [[nodiscard]] QRectF tabRect(int tab) const
    {
        const int n = std::max(1, m_picker->tabCount());
        const double w = double(width()) / n;
        return QRectF(tab * w, 0, w, height());
    }

    // A negative m_indicatorX means the line has no place yet, so the first move jumps. Otherwise
    // the slide starts from where the line stands now, so a tab chosen during a slide redirects it
    // smoothly.
    void moveIndicator(int tab, bool animate)
    {
        const double target = tabRect(tab).center().x();
        m_slide->stop();
        if (!animate || m_indicatorX < 0) {
            m_indicatorX = target;
            update();
            return;
        }
        m_slide->setStartValue(m_indicatorX);
        m_slide->setEndValue(target);
        m_slide->start();
    }
    [[nodiscard]] bool isSliding() const { return m_slide->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = m_picker->tabCount();
        p.setFont(emojiFont(kEmojiTabGlyph));
        for (int i = 0; i < n; ++i) {
            const QRectF r = tabRect(i);
            // Drawn before the opacity is lowered for the glyph, so the hover box keeps its full
            // colour.
            if (i == m_hover && i != m_picker->currentTab()) {
                p.setPen(Qt::NoPen);
                p.setBrush(SkinMgr::hoverColor());
                p.drawRoundedRect(r.adjusted(2, 3, -2, -5), 4, 4);
            }
            // The chosen tab stands at full strength, the others a little back.
            p.setOpacity(i == m_picker->currentTab() ? 1.0 : 0.55);
            if (i == kRecentsTab) {
                const QRectF icon(r.center().x() - kEmojiIconSize / 2.0, r.center().y() - kEmojiIconSize / 2.0 - 1,
                                  kEmojiIconSize, kEmojiIconSize);
                SvgIcon::paint(p, SkinMgr::assetPath(QStringLiteral("assets/svg/recent_icon.svg"),
                                                     QStringLiteral("assets/dark/dark_recent_icon.svg")),
                               icon);
            } else {
                p.setPen(SkinMgr::onSurface());
                p.drawText(r.adjusted(0, 0, 0, -2), Qt::AlignCenter, m_picker->tabGlyph(i));
            }
            p.setOpacity(1.0);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::outLine());
        p.drawRect(QRectF(0, height() - 0.5, width(), 0.5));
        if (m_indicatorX >= 0) {
            // At most 20 px, and 6 px less than the tab when tabs are narrow: a 32 px tab gives
            // 20, an 18 px tab gives 12.
            const double w = std::min(20.0, tabRect(0).width() - 6);
            p.setBrush(SkinMgr::primary());
            p.drawRoundedRect(QRectF(m_indicatorX - w / 2, height() - 2.5, w, 2.5), 1.2, 1.2);
        }
    }
    // Tab centres move with the width, so a resting line is placed again. During a slide the
    // animation owns m_indicatorX and would overwrite the value at its next step.
    void resizeEvent(QResizeEvent*) override
    {
        if (!isSliding())
            m_indicatorX = tabRect(m_picker->currentTab()).center().x();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int tab = tabAt(e->position());
        if (tab != m_hover) {
            m_hover = tab;
            update();
        }
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = -1;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int tab = tabAt(e->position());
        if (e->button() == Qt::LeftButton && tab >= 0)
            m_onTap(tab);
    }

private:
    // Tests the same rectangles that are painted; -1 stands for no tab, as it does in m_hover.
    [[nodiscard]] int tabAt(const QPointF& pt) const
    {
        for (int i = 0; i < m_picker->tabCount(); ++i) {
            if (tabRect(i).contains(pt))
                return i;
        }
        return -1;
    }

    EmojiPicker* m_picker;
    std::function<void(int)> m_onTap;
    QVariantAnimation* m_slide = nullptr;
    double m_indicatorX = -1;
    int m_hover = -1;
};

// The grid of the current tab or search: fixed columns, painted cells, one tap one pick.
class EmojiPicker::Grid : public QWidget {
public:
    // Made without a parent, because the scroll area takes ownership of the grid in setWidget().
    Grid(EmojiPicker* picker, std::function<void(const QString&)> onPick)
        : QWidget(nullptr), m_picker(picker), m_onPick(std::move(onPick))
    {
        setMouseTracking(true);
    }

    // The hover index is dropped, as it may now point at another emoji or past the end. The
    // minimum height is what makes the resizable scroll area scroll: 17 items in 8 columns are 3
    // rows, so 114 px with cells 38 px high.
    void setItems(const QStringList& items, const QString& emptyText)
    {
        m_items = items;
        m_emptyText = emptyText;
        m_hover = -1;
        setMinimumHeight(rows() * cellHeight());
        updateGeometry();
        update();
    }

    [[nodiscard]] int cellHeight() const { return m_picker->config().emojiSize + kEmojiCellPadding; }
    // Rounds up so that a part-filled last row counts: 9 items in 8 columns give (9 + 7) / 8 = 2,
    // and an empty list gives 0.
    [[nodiscard]] int rows() const
    {
        const int cols = columns();
        return (int(m_items.size()) + cols - 1) / cols;
    }
    [[nodiscard]] int columns() const { return std::max(1, m_picker->config().columns); }
    // Both edges are cut down from the same fractional grid, so neighbours meet without gap or
    // overlap. At 300 px and 8 columns, cell 0 runs from 0 to 37 and cell 1 from 37 to 75, making
    // widths of 37 and 38.
    [[nodiscard]] QRect cell(int index) const
    {
        const int cols = columns();
        const double w = double(width()) / cols;
        const int row = index / cols;
        const int col = index % cols;
        return QRect(int(col * w), row * cellHeight(), int((col + 1) * w) - int(col * w), cellHeight());
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_items.isEmpty()) {
            if (!m_emptyText.isEmpty()) {
                p.setPen(SkinMgr::onSurface());
                p.setFont(FontTable::uiFont(14));
                // Centred over the parent's height, which is the visible part of the scroll area.
                p.drawText(parentWidget() ? QRect(0, 0, width(), parentWidget()->height()) : rect(), Qt::AlignCenter,
                           m_emptyText);
            }
            return;
        }
        p.setFont(emojiFont(m_picker->config().emojiSize));
        p.setPen(SkinMgr::onSurface());
        // Limits the work to the rows the exposed area touches: with cells 38 px high, an area
        // from y 100 to 199 covers rows 2 to 5.
        const int firstRow = std::max(0, e->rect().top() / cellHeight());
        const int lastRow = std::min(rows() - 1, e->rect().bottom() / cellHeight());
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int col = 0; col < columns(); ++col) {
                const int i = row * columns() + col;
                if (i >= m_items.size())
                    break;
                const QRect r = cell(i);
                if (i == m_hover) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(SkinMgr::hoverColor());
                    p.drawRoundedRect(QRectF(r).adjusted(3, 3, -3, -3), 6, 6);
                    // The hover box turned the pen off and text is drawn with the pen, so it is
                    // put back for this glyph and the ones after it.
                    p.setPen(SkinMgr::onSurface());
                }
                p.drawText(r, Qt::AlignCenter, m_items[i]);
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int i = indexAt(e->position().toPoint());
        if (i != m_hover) {
            m_hover = i;
            update();
        }
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = -1;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int i = indexAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && i >= 0)
            m_onPick(m_items[i]);
    }

private:
    // Finds the cell by division: at 320 px, 8 columns and cells 38 px high, the point (90, 80) is
    // column 2 of row 2, index 18. The blank places after the last item give -1, so they neither
    // hover nor pick.
    [[nodiscard]] int indexAt(const QPoint& pt) const
    {
        if (pt.x() < 0 || pt.y() < 0 || pt.x() >= width())
            return -1;
        const int col = std::min(columns() - 1, int(pt.x() / (double(width()) / columns())));
        const int i = (pt.y() / cellHeight()) * columns() + col;
        return i < m_items.size() ? i : -1;
    }

    EmojiPicker* m_picker;
    std::function<void(const QString&)> m_onPick;
    QStringList m_items;
    QString m_emptyText;
    int m_hover = -1;
};

// The bottom bar: search at the left, backspace at the right.
class EmojiPicker::Bar : public QWidget {
public:
    Bar(EmojiPicker* picker, std::function<void()> onSearch, std::function<void()> onBackspace)
        : QWidget(picker), m_picker(picker), m_onSearch(std::move(onSearch)), m_onBackspace(std::move(onBackspace))
    {
        setFixedHeight(kEmojiBarHeight);
        setMouseTracking(true);
    }

    [[nodiscard]] QRect searchRect() const { return QRect(4, (height() - 28) / 2, 28, 28); }
    [[nodiscard]] QRect backspaceRect() const { return QRect(width() - 32, (height() - 28) / 2, 28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(SkinMgr::outLine());
        p.drawRect(QRectF(0, 0, width(), 0.5));
        for (const QRect& r : {searchRect(), backspaceRect()}) {
            // Active wins over hover, so the search button keeps its mark for as long as the
            // search is open.
            const bool active = r == searchRect() && m_picker->isSearchActive();
            if (r == m_hover || active) {
                p.setBrush(active ? SkinMgr::primaryLight() : SkinMgr::hoverColor());
                p.drawRoundedRect(QRectF(r), 6, 6);
            }
        }
        const auto iconIn = [](const QRect& r) {
            return QRectF(r.center().x() - kEmojiIconSize / 2.0 + 0.5, r.center().y() - kEmojiIconSize / 2.0 + 0.5,
                          kEmojiIconSize, kEmojiIconSize);
        };
        SvgIcon::paint(p, SkinMgr::assetPath(QStringLiteral("assets/svg/search.svg"), QStringLiteral("assets/dark/dark_search.svg")),
                       iconIn(searchRect()));
        SvgIcon::paint(p, SkinMgr::assetPath(QStringLiteral("assets/svg/emoji_backspace.svg"),
                                             QStringLiteral("assets/dark/dark_emoji_backspace.svg")),
                       iconIn(backspaceRect()));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint pt = e->position().toPoint();
        // A null rectangle stands for no button, so one QRect carries the whole hover state.
        const QRect hover = searchRect().contains(pt) ? searchRect() : backspaceRect().contains(pt) ? backspaceRect() : QRect();
        if (hover != m_hover) {
            m_hover = hover;
            update();
        }
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = QRect();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const QPoint pt = e->position().toPoint();
        if (searchRect().contains(pt))
            m_onSearch();
        else if (backspaceRect().contains(pt))
            m_onBackspace();
    }

private:
    EmojiPicker* m_picker;
    std::function<void()> m_onSearch;
    std::function<void()> m_onBackspace;
    QRect m_hover;
};

EmojiPicker::EmojiPicker(QWidget* parent) : EmojiPicker(Config(), parent) {}

// The order matters: refreshGrid() and applySkin() use widgets that build() creates, and the grid
// starts on the recents tab, so the recents are loaded before it is filled.
EmojiPicker::EmojiPicker(Config config, QWidget* parent) : QWidget(parent), m_config(std::move(config))
{
    build();
    m_recents = EmojiRecents::load(m_config.maxRecents);
    refreshGrid();
    SkinMgr::follow(this, [this] { applySkin(); });
}

EmojiPicker::~EmojiPicker() = default;

void EmojiPicker::build()
{
    setFixedHeight(m_config.height);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(true);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_tabs = new Tabs(this, [this](int tab) { setCurrentTab(tab); });
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(m_config.searchHint);
    m_search->setFixedHeight(kEmojiTabsHeight - 6);
    m_search->setFont(FontTable::uiFont(14));
    m_search->setClearButtonEnabled(true);
    m_search->hide();
    connect(m_search, &QLineEdit::textChanged, this, [this] { refreshGrid(); });

    auto* searchRow = new QWidget(this);
    searchRow->setFixedHeight(kEmojiTabsHeight);
    auto* searchLay = new QHBoxLayout(searchRow);
    searchLay->setContentsMargins(8, 3, 8, 3);
    // Moves the field from the picker into searchRow, which setSearchActive() later reaches as the
    // field's parentWidget().
    searchLay->addWidget(m_search);
    searchRow->hide();

    m_grid = new Grid(this, [this](const QString& glyph) { pick(glyph); });
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_grid);
    // Keeps the focus on the panel when the list is used, as keyPressEvent() there handles the
    // Backspace key.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    m_bar = new Bar(this, [this] { setSearchActive(!m_searching); }, [this] { backspace(); });

    lay->addWidget(m_tabs);
    lay->addWidget(searchRow);
    lay->addWidget(m_scroll, 1);
    lay->addWidget(m_bar);
}

void EmojiPicker::applySkin()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SkinMgr::surface());
    pal.setColor(QPalette::Base, SkinMgr::surfaceLight());
    pal.setColor(QPalette::Text, SkinMgr::onSurface());
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    pal.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
    setPalette(pal);
    // With filling off on the viewport and the grid, the panel's own Window colour shows behind
    // the emoji.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid->setAutoFillBackground(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 6px; padding: 0 8px; background: %1; color: %2; }")
                                .arg(SkinMgr::surfaceLight().name(QColor::HexArgb), SkinMgr::onSurface().name(QColor::HexArgb)));
    // A thin bar in the skin's colours: the platform's own stays light in the dark skin.
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 4px; background: transparent; margin: 2px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(SkinMgr::onSurfaceLower().name(QColor::HexArgb)));
    update();
}

// Setting one kind of field clears the other, so at most one is bound. Both are QPointers: a
// destroyed field reads as null, and a pick then reaches only the recents and the signal.
void EmojiPicker::setTarget(QPlainTextEdit* edit)
{
    m_plain = edit;
    m_rich = nullptr;
}

void EmojiPicker::setTarget(QTextEdit* edit)
{
    m_rich = edit;
    m_plain = nullptr;
}

int EmojiPicker::tabCount() const { return 1 + int(EmojiData::instance().groups().size()); }

// Tab 0 is the recents, so groups are shifted by one: tab 3 reads groups[2]. A tab out of range
// gives an empty string.
QString EmojiPicker::tabGlyph(int tab) const
{
    const auto& groups = EmojiData::instance().groups();
    return tab >= 1 && tab <= groups.size() ? groups[tab - 1].icon : QString();
}

// Ignoring a tab out of range keeps the m_tab - 1 index in refreshGrid() valid. The search is left
// first, since refreshGrid() would otherwise show search results in place of the tab.
void EmojiPicker::setCurrentTab(int tab)
{
    if (tab < 0 || tab >= tabCount())
        return;
    if (m_searching)
        setSearchActive(false);
    const bool changed = tab != m_tab;
    m_tab = tab;
    if (tab == kRecentsTab)
        m_recents = EmojiRecents::load(m_config.maxRecents);
    // Slides only for a real change on a visible panel; on a hidden one the line is simply placed.
    m_tabs->moveIndicator(tab, changed && isVisible());
    refreshGrid();
    m_scroll->verticalScrollBar()->setValue(0);
}

// The flag flips before the field is cleared, because clear() can fire textChanged and
// refreshGrid() reads the flag. The refresh at the end is still needed: clearing a field that is
// already empty emits nothing.
void EmojiPicker::setSearchActive(bool on)
{
    if (on == m_searching)
        return;
    m_searching = on;
    m_tabs->setVisible(!on);
    m_search->parentWidget()->setVisible(on);
    m_search->setVisible(on);
    if (on) {
        m_search->clear();
        m_search->setFocus(Qt::OtherFocusReason);
    } else {
        m_search->clear();
        setFocus(Qt::OtherFocusReason);
    }
    refreshGrid();
    m_bar->update();
}

// Only an empty recents tab has a text; a search without hits leaves the grid blank.
QString EmojiPicker::emptyText() const
{
    return !m_searching && m_tab == kRecentsTab && m_recents.isEmpty() ? m_config.noRecentsText : QString();
}

// Outside the search and the recents, m_tab has to lie between 1 and the number of groups, as it
// is used as an index without a check.
void EmojiPicker::refreshGrid()
{
    if (m_searching) {
        m_shown = EmojiData::instance().search(m_search->text());
    } else if (m_tab == kRecentsTab) {
        m_shown = m_recents;
    } else {
        m_shown.clear();
        for (const EmojiData::Emoji& e : EmojiData::instance().groups()[m_tab - 1].emoji)
            m_shown << e.glyph;
    }
    m_grid->setItems(m_shown, emptyText());
}

// Scrolls first and maps afterwards, because scrolling moves the grid and an earlier mapping would
// be stale. The margin of half a cell around the centre brings the full height into view. An index
// out of range gives a null rectangle.
QRect EmojiPicker::cellRect(int index)
{
    if (index < 0 || index >= m_shown.size())
        return {};
    const QRect inGrid = m_grid->cell(index);
    m_scroll->ensureVisible(inGrid.center().x(), inGrid.center().y(), 0, inGrid.height() / 2);
    return QRect(m_grid->mapTo(this, inGrid.topLeft()), inGrid.size());
}

// insertText() replaces the selection when there is one. With no field bound the glyph is still
// recorded and signalled, so a listener can use it.
void EmojiPicker::pick(const QString& glyph)
{
    if (glyph.isEmpty())
        return;
    if (m_plain) {
        m_plain->textCursor().insertText(glyph);
    } else if (m_rich) {
        // Plain text: the glyph is inserted as it stands, never read as markup.
        m_rich->textCursor().insertText(glyph);
    }
    // The recents tab on screen keeps its order until it is opened again, so a cell does
    // not move under the pointer.
    EmojiRecents::add(glyph, m_config.maxRecents);
    emit emojiPicked(glyph);
}

// The signal goes out even when there was nothing to remove or no field is bound.
void EmojiPicker::backspace()
{
    if (m_plain)
        graphemeBackspace(m_plain.data());
    else if (m_rich)
        graphemeBackspace(m_rich.data());
    emit backspaceTapped();
}

// m_tab becomes -1 so that setCurrentTab() sees a change even when the recents were already
// current. The search is closed before that, while m_tab is still a real tab, because
// refreshGrid() runs on the way and indexes by it.
void EmojiPicker::openPanel()
{
    m_open = true;
    setSearchActive(false);
    m_recents = EmojiRecents::load(m_config.maxRecents);
    m_tab = -1;
    setCurrentTab(kRecentsTab);
    show();
    setFocus(Qt::OtherFocusReason);
    fadeTo(1.0, false);
    emit opened();
}

// Returns early when already closed, so closed() goes out once per opening. The field gets the
// focus before the fade starts, so typing can go on while the panel is still disappearing.
void EmojiPicker::closePanel()
{
    if (!m_open)
        return;
    m_open = false;
    if (QWidget* field = m_plain ? static_cast<QWidget*>(m_plain.data()) : m_rich.data())
        field->setFocus(Qt::OtherFocusReason);
    fadeTo(0.0, true);
    emit closed();
}

// Goes on from the present opacity when a fade is interrupted: closing at 0.4 on the way in runs
// from 0.4 to 0. Only a newly made effect starts at the far end, 1 for closing and 0 for opening.
void EmojiPicker::fadeTo(double opacity, bool hideAtEnd)
{
    if (m_fadeAnim)
        m_fadeAnim->stop();
    if (!m_fade) {
        m_fade = new QGraphicsOpacityEffect(this);
        m_fade->setOpacity(hideAtEnd ? 1.0 : 0.0);
        setGraphicsEffect(m_fade);
    }
    auto* anim = new QPropertyAnimation(m_fade, "opacity", this);
    anim->setDuration(m_config.fadeMs);
    anim->setStartValue(m_fade->opacity());
    anim->setEndValue(opacity);
    m_fadeAnim = anim;
    connect(anim, &QPropertyAnimation::finished, this, [this, anim, hideAtEnd] {
        anim->deleteLater();
        // A later fade has taken over, and the effect and the final visibility now belong to it.
        if (m_fadeAnim != anim)
            return;
        // The effect draws the panel through an off-screen picture: only while fading.
        setGraphicsEffect(nullptr);
        // Qt deletes the effect when it is replaced, so the pointer is cleared and the next fade
        // makes a new one.
        m_fade = nullptr;
        if (hideAtEnd && !m_open)
            hide();
    });
    anim->start();
}

// While the search field has the focus it uses Backspace for its own text; Escape is not used
// there and comes up to the panel, where it ends the search.
void EmojiPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace) {
        backspace();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_searching) {
        setSearchActive(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace app
