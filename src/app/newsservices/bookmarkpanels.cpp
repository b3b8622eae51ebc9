/*
 * Shows bookmark lists out of the one shared BookmarkListController: a list area, the panel with
 * the folder strip, and the popup for a single folder. Each change in the controller leads to
 * refreshFromController, which picks the error, spinner, empty or list view and, for the list,
 * lets syncRows bring the rows in line with the entries. The list view then asks makeCard or
 * bindCard for row widgets by key. Entries, heights and expanded flags are kept per key in the
 * area, since row widgets move between entries, so m_items must be current before the list is
 * touched.
 */
#include "app/newsservices/bookmarkpanels.h"

#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkcard.h"
#include "app/newsservices/bookmarkfolders.h"
#include "app/newsservices/bookmarkfolderstrip.h"
#include "app/newsservices/bookmarklistcontroller.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/sidepanels.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <functional>

namespace app {

namespace {
BookmarkListController& controller() { return BookmarkCacheMag::instance().listController(); }
constexpr int kSideMargin = 16;
} // namespace

// ---------------------------------------------------------------- list area

BookmarkListArea::BookmarkListArea(bool followCurrent, qint64 folderId, QWidget* parent)
    : QWidget(parent), m_followCurrent(followCurrent), m_folderId(folderId)
{
    setObjectName(QStringLiteral("bookmarkListArea"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // With this as context, the connection ends with the area.
    connect(&controller(), &BookmarkListController::changed, this, [this] { refreshFromController(); });
    // The controller may already hold pages, and the signal tells only of later changes.
    refreshFromController();
}

BookmarkListArea::~BookmarkListArea() = default;

// When following the current folder, m_folderId plays no part.
BookmarkListState BookmarkListArea::state() const
{
    return m_followCurrent ? controller().state() : controller().stateFor(m_folderId);
}

// The width less both side margins, but at least 200: 400 gives 368, while 150 gives 200 and not
// 118.
int BookmarkListArea::cardWidth() const { return std::max(200, (width() > 0 ? width() : FlashBookmarkPopupPanel::kWidth) - 2 * kSideMargin); }

// The paging offset identifies a row, with id and item id joined as a stand-by when it is empty.
// The same key can therefore name another entry after a reload, which is why syncRows compares
// entries and not just keys.
QString BookmarkListArea::keyOf(const BookmarkListItemModel& item)
{
    return item.offset.isEmpty() ? item.id + QLatin1Char('_') + item.itemId : item.offset;
}

// A label is shown only in the view of all bookmarks, and only for an item that lies in a folder.
// Until the names are known, folder 7 reads "书签7".
QString BookmarkListArea::folderLabelFor(const BookmarkListItemModel& item) const
{
    if (!m_followCurrent || controller().currentFolderId() != 0 || item.folderId <= 0)
        return {};
    return m_names.value(item.folderId, QStringLiteral("书签") + QString::number(item.folderId));
}

void BookmarkListArea::setFolderError(std::optional<QString> error)
{
    m_folderError = std::move(error);
    refreshFromController();
}

// Read from the list view, so these are the rows now present in their order, which syncRows
// compares with the wanted ones.
QStringList BookmarkListArea::keys() const
{
    QStringList out;
    if (m_list)
        for (int i = 0; i < m_list->rows().count(); ++i)
            out << m_list->rows().keyAt(i);
    return out;
}

BookmarkListCard* BookmarkListArea::card(const QString& key) const
{
    QWidget* row = m_list ? m_list->rowWidget(key) : nullptr;
    return row ? row->findChild<BookmarkListCard*>() : nullptr;
}

// Switches between the four views. Asking for the current one does nothing, except for the error,
// whose text may differ. The message boxes are built anew each time, while the list is only hidden
// and keeps its rows.
void BookmarkListArea::show(const QString& mode)
{
    if (mode == m_mode && mode != QLatin1String("error"))
        return;
    m_mode = mode;
    for (QWidget** w : {&m_error, &m_spinner, &m_empty}) {
        if (*w) {
            (*w)->hide();
            (*w)->deleteLater(); // "重试" inside may be what asked
        }
        *w = nullptr;
    }
    if (m_list)
        m_list->setVisible(mode == QLatin1String("list"));
    // takeAt hands over the layout item, not the widget, so deleting it leaves m_list alive.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    if (mode == QLatin1String("list")) {
        m_column->addWidget(m_list);
        return;
    }
    auto* box = new QWidget(this);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(kSideMargin, 12, kSideMargin, 0);
    if (mode == QLatin1String("error")) {
        const BookmarkListState s = state();
        // The folder list's error goes before the bookmark list's own.
        const QString text = m_folderError.value_or(s.error.value_or(QString()));
        auto* err = new BookmarkErrorBox(text, [this] {
            if (m_followCurrent)
                controller().retry();
            else
                controller().retryFolder(m_folderId);
        }, box);
        col->addWidget(err);
        m_error = box;
    } else if (mode == QLatin1String("spinner")) {
        col->addWidget(new BookmarkSpinnerBox(120, box));
        m_spinner = box;
    } else {
        col->setContentsMargins(kSideMargin, 36, kSideMargin, 0);
        auto* image = new QLabel(box);
        image->setObjectName(QStringLiteral("emptyImage"));
        const QString path = SkinMgr::assetPath(QStringLiteral("assets/image/new_loadmore.png"),
                                                QStringLiteral("assets/image/dark_new_loadmore.png"));
        image->setPixmap(QPixmap(path).scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        image->setFixedSize(180, 180);
        col->addWidget(image, 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("暂无书签"), box);
        text->setObjectName(QStringLiteral("emptyText"));
        text->setFont(FontTable::uiFont(15, 600));
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        text->setPalette(pal);
        col->addWidget(text, 0, Qt::AlignHCenter);
        m_empty = box;
    }
    col->addStretch(1);
    m_column->addWidget(box);
}

namespace {
// The row the list holds for a card: the list's side margins and a gap below. The list
// keeps rows that leave the view and gives them to other entries.
class BookmarkCardRow : public QWidget {
public:
    explicit BookmarkCardRow(BookmarkListCard* card) : m_card(card)
    {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(kSideMargin, 0, kSideMargin, 12);
        h->addWidget(card);
    }
    BookmarkListCard* const m_card;
    // What the card was last filled with; bindCard compares these to decide whether the row can
    // stay, needs refilling or must be refused.
    QString folderLabel;
    int width = 0;
    bool dark = false;
};

// The payload is compared by pointer, which is cheap but strict: copies of an item are equal,
// while a page decoded again counts as changed even with the same content.
bool sameEntry(const BookmarkListItemModel& a, const BookmarkListItemModel& b)
{
    return a.payload == b.payload && a.id == b.id && a.itemId == b.itemId && a.itemType == b.itemType
        && a.folderId == b.folderId && a.activeTime == b.activeTime && a.offset == b.offset && a.hot == b.hot;
}
} // namespace

// The list calls this with a key that syncRows has already put into m_items; an unknown key would
// give a card for a default entry.
QWidget* BookmarkListArea::makeCard(const QString& key)
{
    const BookmarkListItemModel item = m_items.value(key);
    auto* row = new BookmarkCardRow(new BookmarkListCard(item, folderLabelFor(item), cardWidth()));
    row->folderLabel = folderLabelFor(item);
    row->width = cardWidth();
    row->dark = SkinMgr::isDark();
    // Before showEntry, so that the height is measured in the expanded state and no callback is
    // installed yet to take this for a tap.
    if (m_expanded.value(key))
        row->m_card->setExpanded(true);
    ++m_cardsMade;
    showEntry(row->m_card, key);
    return row;
}

// Reuses a row for another key, or returns false when the width no longer fits. A card that
// already shows the same entry, label, theme and expanded state is not refilled.
bool BookmarkListArea::bindCard(QWidget* rowWidget, const QString& key)
{
    // Unchecked cast: it holds because makeCard creates the rows of this list, and they are all
    // BookmarkCardRow.
    auto* row = static_cast<BookmarkCardRow*>(rowWidget);
    BookmarkListCard* card = row->m_card;
    const BookmarkListItemModel item = m_items.value(key);
    const QString label = folderLabelFor(item);
    const bool same = sameEntry(card->entry(), item) && row->folderLabel == label;
    // A card's width is fixed when it is made.
    if (row->width != cardWidth())
        return false;
    const bool expanded = m_expanded.value(key);
    if (!same || row->dark != SkinMgr::isDark() || card->isExpanded() != expanded) {
        // The old callback still carries the former key; left in place, setExpanded below could
        // record this state and height for the wrong entry.
        card->onExpandedChanged = {};
        card->setEntry(item, label);
        card->setExpanded(expanded);
        row->folderLabel = label;
        row->dark = SkinMgr::isDark();
        ++m_cardsMade;
    }
    showEntry(card, key);
    return true;
}

// Ties a filled card to its key: notes the measured height once, and installs the callback that
// records taps.
void BookmarkListArea::showEntry(BookmarkListCard* card, const QString& key)
{
    QPointer<BookmarkListArea> self(this);
    // Rows start at an estimate; the first card filled for a row tells its true height.
    if (!m_heights.contains(key)) {
        // The 12 is the bottom margin of BookmarkCardRow; rowHeight adds the same to its estimate,
        // and the two must agree.
        const int measured = card->measuredHeight() + 12;
        m_heights.insert(key, measured);
        // Put off to the event loop, because this runs inside the list's own request for the row.
        if (const auto at = m_list ? m_list->rows().indexOf(key) : std::nullopt; at && m_list->rows().heightAt(*at) != measured)
            QTimer::singleShot(0, this, [self, key, measured] {
                // A tap or a new sync may have replaced the height meanwhile; then this resize is
                // out of date and is skipped.
                if (self && self->m_list && self->m_heights.value(key) == measured)
                    self->m_list->resizeRow(key, measured);
            });
    }
    // The raw card pointer is fine here because the callback is stored in that card. The expanded
    // flag goes under the key, so it survives the row being given to another entry.
    card->onExpandedChanged = [self, key, card](bool expanded) {
        if (!self)
            return;
        self->m_expanded.insert(key, expanded);
        const int h = card->measuredHeight() + 12;
        // Stored at once, so that rowHeight answers correctly even before the row is resized.
        self->m_heights.insert(key, h);
        // Not while the card is still in its own tap.
        QTimer::singleShot(0, self, [self, key, h] {
            if (self && self->m_list)
                self->m_list->resizeRow(key, h);
        });
    };
    card->show();
    card->parentWidget()->setProperty("bookmarkKey", key);
}

// Changes as few rows as it can. With rows a, b: wanted a, b, c only appends c; wanted b, c
// removes a and appends c; wanted x, a, b or b, a clears the list and fills it again, since rows
// are only ever added at the end.
void BookmarkListArea::syncRows(const BookmarkListState& s)
{
    QStringList keys;
    QHash<QString, BookmarkListItemModel> items;
    for (const auto& e : s.items) {
        const QString k = keyOf(e);
        // The first entry wins; rows are addressed by key, so a key must not occur twice.
        if (items.contains(k))
            continue;
        keys << k;
        items.insert(k, e);
    }
    const QStringList current = this->keys();
    QSet<QString> keep(keys.begin(), keys.end());
    // Also false when the new list is shorter than the rows shown, as mid then yields fewer keys.
    const bool sameHead = keys.mid(0, current.size()) == current;
    // A row's measured height and its card stand while its entry does. Keys are places in
    // a folder's list, so a height kept for a key the last list did not hold (the list was
    // emptied, another folder was shown) was measured for another entry.
    QStringList changed;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const auto was = m_items.constFind(it.key());
        if (was == m_items.cend())
            m_heights.remove(it.key());
        else if (!sameEntry(*was, *it)) {
            m_heights.remove(it.key());
            changed << it.key();
        }
    }
    // Before any row is touched: makeCard, bindCard and rowHeight all look entries up here.
    m_items = items;
    auto heightOf = [this](const QString& key) { return rowHeight(key); };
    if (!sameHead) {
        QStringList kept;
        for (const QString& k : current)
            if (keep.contains(k))
                kept << k;
        // The surviving rows must be exactly the start of the wanted list; otherwise removing rows
        // is not enough.
        if (kept == keys.mid(0, kept.size())) {
            for (const QString& k : current)
                if (!keep.contains(k))
                    m_list->removeRow(k);
        } else {
            m_list->clearRows();
            m_heights.clear();
        }
    }
    // In each case above the rows left are the first ones of the wanted keys, so everything from
    // this index on is missing.
    const int have = m_list->itemCount();
    QList<ListRow> rows;
    for (int i = have; i < keys.size(); ++i)
        rows.append({keys[i], heightOf(keys[i])});
    if (!rows.isEmpty())
        m_list->insertRows(m_list->itemCount(), rows);
    // Their stored heights were dropped above, so these rows go back to an estimate until a card
    // is measured again.
    for (const QString& k : changed)
        m_list->updateRow(k, rowHeight(k));
    m_list->setHasMore(s.hasMore);
}

// A new width makes all heights wrong and all cards unfit, so the rows are rebuilt under the same
// keys with fresh estimates.
void BookmarkListArea::remeasure()
{
    if (!m_list)
        return;
    m_measuredWidth = cardWidth();
    // Taken before clearRows, since keys() reads the list itself.
    const QStringList all = keys();
    m_list->clearRows();
    m_heights.clear();
    QList<ListRow> rows;
    for (const QString& k : all)
        rows.append({k, rowHeight(k)});
    m_list->insertRows(0, rows);
}

// The measured height if there is one, else an estimate that allows for the folder label and the
// expanded state.
int BookmarkListArea::rowHeight(const QString& key) const
{
    if (const auto it = m_heights.constFind(key); it != m_heights.constEnd())
        return *it;
    const BookmarkListItemModel item = m_items.value(key);
    return BookmarkListCard::estimateHeight(item, !folderLabelFor(item).isEmpty(), cardWidth(), m_expanded.value(key)) + 12;
}

void BookmarkListArea::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Compares card widths rather than widget widths, so a resize from 150 to 180 rebuilds
    // nothing: both give 200.
    if (m_list && m_measuredWidth != 0 && m_measuredWidth != cardWidth())
        remeasure();
}

// The order of the tests matters. A folder error hides even a loaded list, whereas loading and
// list errors take over only when there are no entries, so a refresh or a failed further page
// leaves the list on screen.
void BookmarkListArea::refreshFromController()
{
    const BookmarkListState s = state();
    if (m_followCurrent && m_folderError) {
        show(QStringLiteral("error"));
        return;
    }
    if (s.isFirstLoading && s.items.isEmpty()) {
        show(QStringLiteral("spinner"));
        return;
    }
    if (s.error && s.items.isEmpty()) {
        show(QStringLiteral("error"));
        return;
    }
    if (s.items.isEmpty()) {
        if (m_list)
            m_list->clearRows();
        // Emptied with the rows, so that the next syncRows sees each key as new and drops heights
        // measured for earlier entries.
        m_items.clear();
        show(QStringLiteral("empty"));
        return;
    }
    // Made with the first entries and kept from then on; the other views merely hide it.
    if (!m_list) {
        auto* footer = new QLabel(QStringLiteral("没有更多了"));
        footer->setObjectName(QStringLiteral("noMoreFooter"));
        footer->setAlignment(Qt::AlignCenter);
        footer->setFont(FontTable::uiFont(12));
        QPalette pal = footer->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        footer->setPalette(pal);
        footer->setFixedHeight(36);
        m_list = new InfiniteListView([this](const QString& key) { return makeCard(key); }, footer, this);
        m_list->setRowBinder([this](QWidget* row, const QString& key) { return bindCard(row, key); });
        m_list->setRowKind([this](const QString& key) { return BookmarkListCard::kindOf(m_items.value(key)); });
        // Cards of five kinds and heights from a line to a dozen: a page scrolled in finds
        // spares of its kinds instead of making cards (a card costs far more than it weighs).
        m_list->setSpareSlack(6);
        m_list->setObjectName(QStringLiteral("bookmarkList"));
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->viewport()->setAutoFillBackground(false);
        m_list->setOnLoadMore([this](std::function<void()> done) {
            // done ends the list's request, so it is called even when a page is already on its way
            // and nothing is asked.
            if (state().isLoadingMore) {
                done();
                return;
            }
            if (m_followCurrent)
                controller().loadMore(std::move(done));
            else
                controller().loadMoreFolder(m_folderId, std::move(done));
        });
        // Also marks for resizeEvent that there are heights to redo.
        m_measuredWidth = cardWidth();
    }
    show(QStringLiteral("list"));
    syncRows(s);
}

// ---------------------------------------------------------------- "我的书签"

FlashBookmarkPopupPanel::FlashBookmarkPopupPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("myBookmarks"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);
    // Tapping the selected folder again goes back to all bookmarks: with 5 selected, 5 gives 0 and
    // 7 gives 7.
    m_row = new FlashBookmarkFolderRow({}, true, m_selected, [this](qint64 id) { selectFolder(id == m_selected ? 0 : id); }, this);
    auto* rowBox = new QHBoxLayout;
    rowBox->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    rowBox->addWidget(m_row);
    col->addLayout(rowBox);
    m_area = new BookmarkListArea(true, 0, this);
    col->addWidget(m_area, 1);
    // Last, because loading the folders uses both the strip and the area.
    _bootstrap();
}

// Cut while the members still exist; QObject would end the connection only in its own destructor,
// after they are gone.
FlashBookmarkPopupPanel::~FlashBookmarkPopupPanel() { disconnect(m_folderListListener); }

RightSlidePopupPanel* FlashBookmarkPopupPanel::open(QWidget* context)
{
    if (!context)
        return nullptr;
    return RightSlidePopupPanel::push(context, new FlashBookmarkPopupPanel, RightSlidePopupPanel::title(QStringLiteral("我的书签")),
                                      kWidth, new FlashBookmarkFolderActionBar(true), true, QStringLiteral("我的书签"));
}

// Listens before the first load, so that a version change in between is not missed. The folder is
// set before refresh, which reloads whichever folder is current.
void FlashBookmarkPopupPanel::_bootstrap()
{
    m_folderListListener = connect(&BookmarkCacheMag::instance(), &BookmarkCacheMag::folderListVersionChanged, this,
                                   [this] { _loadFolders(); });
    _loadFolders();
    controller().setFolder(m_selected);
    controller().refresh();
}

// The folders already known stay on the strip while loading and also after a failure; only a
// successful reply replaces them.
void FlashBookmarkPopupPanel::_loadFolders()
{
    m_folderError.reset();
    m_foldersLoading = true;
    m_area->setFolderError(std::nullopt);
    m_row->setFolders(m_folders, true, m_selected);
    // The reply may come after the panel was closed.
    QPointer<FlashBookmarkPopupPanel> self(this);
    BookmarkCacheMag::instance().getFolderList(this, [self](std::optional<QList<BookmarkFolderModel>> folders, QString error) {
        if (!self)
            return;
        self->m_foldersLoading = false;
        if (folders) {
            self->m_folders = *folders;
        } else {
            self->m_folderError = error;
        }
        QHash<qint64, QString> names;
        for (const auto& f : std::as_const(self->m_folders))
            names.insert(f.id, f.name);
        self->m_area->setFolderNames(names);
        self->m_row->setFolders(self->m_folders, false, self->m_selected);
        // This refreshes the area, so the names have to be in place by now for the cards' labels.
        self->m_area->setFolderError(self->m_folderError);
    });
}

QString FlashBookmarkPopupPanel::_folderNameFor(qint64 folderId) const
{
    for (const auto& f : m_folders)
        if (f.id == folderId)
            return f.name;
    return QStringLiteral("书签") + QString::number(folderId);
}

// The area follows the controller's current folder, so it is refreshed only after setFolder.
void FlashBookmarkPopupPanel::selectFolder(qint64 id)
{
    m_selected = id;
    m_row->setFolders(m_folders, m_foldersLoading, m_selected);
    controller().setFolder(id);
    m_area->refreshFromController();
}

// ---------------------------------------------------------------- one folder

BookmarkFolderPopupPanel::BookmarkFolderPopupPanel(qint64 folderId, QWidget* parent)
    : QWidget(parent), m_folderId(folderId)
{
    setObjectName(QStringLiteral("folderPopup"));
    setFixedHeight(kHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // Bound to its own folder, so the popup leaves the controller's current folder as it is.
    m_area = new BookmarkListArea(false, folderId, this);
    col->addWidget(m_area);
    const BookmarkListState s = controller().stateFor(folderId);
    // Entries already held are shown without asking again, and a running first load is left to
    // finish; an empty list is fetched each time the popup opens.
    if (s.items.isEmpty() && !s.isFirstLoading)
        controller().fetchFolder(folderId);
}

} // namespace app
