/*
 * Shows the bookmark folders as a scrolling list and hands the tapped one to a callback. The
 * constructor starts a fetch, and a later change of the cache's folder list version starts another
 * unless one is under way. _loadFolders sets the flags, the list and the error, and rebuild turns
 * them into an error box, a spinner or the rows. A tap goes to _pick with the row's index into
 * m_folders, so rows and list must stay in step.
 */
#include "app/newsservices/bookmarkfolderpicker.h"

#include "app/newsservices/bookmarkcachemag.h"
#include "app/newsservices/bookmarkfolderparts.h"
#include "app/newsservices/bookmarkwidgets.h"
#include "uikit/skinmgr.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>

namespace app {

BookmarkFolderPickerPanel::BookmarkFolderPickerPanel(std::function<void(qint64, QString)> onPicked, QWidget* parent)
    : QWidget(parent), m_onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("folderPicker"));
    setFixedHeight(kHeight);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 8, 16, 16);
    connect(&BookmarkCacheMag::instance(), &BookmarkCacheMag::folderListVersionChanged, this, [this] { _loadFolders(); });
    _loadFolders();
}

// m_rows is empty while the spinner or the error shows, so the icon is empty then too, as for an
// index out of range.
QString BookmarkFolderPickerPanel::rowIcon(int index) const { return m_rows.value(index) ? bookmarkPickerFolderIcon(index) : QString(); }

void BookmarkFolderPickerPanel::_loadFolders()
{
    if (m_inFlight)
        return;
    // Set before the request: a version signal arriving during it would otherwise start a second
    // one.
    m_inFlight = true;
    m_loading = true;
    m_error.reset();
    rebuild();
    // The answer may come after the panel is gone; self then reads null and nothing is touched.
    QPointer<BookmarkFolderPickerPanel> self(this);
    BookmarkCacheMag::instance().getFolderList(this, [self](std::optional<QList<BookmarkFolderModel>> folders, QString error) {
        if (!self)
            return;
        self->m_inFlight = false;
        self->m_loading = false;
        // A failure keeps the old m_folders, though rebuild shows the error box in their place.
        if (folders)
            self->m_folders = BookmarkFolderOrderMag::withoutAllBookmarks(*folders);
        else
            self->m_error = error;
        self->rebuild();
    });
}

void BookmarkFolderPickerPanel::_pick(int index)
{
    if (index < 0 || index >= m_folders.size() || !m_onPicked)
        return;
    // Both are copied first: the callback may close the panel or reload the list, and a reference
    // into m_folders would then dangle.
    const BookmarkFolderModel f = m_folders[index];
    auto picked = m_onPicked;
    picked(f.id, f.name);
}

void BookmarkFolderPickerPanel::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater(); // "重试" inside may be what asked
    }
    // The old rows are about to be deleted, so their pointers must go.
    m_rows.clear();
    m_content = new QWidget(this);
    m_column->addWidget(m_content);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Tested first; _loadFolders clears the error before each fetch, so a retry still reaches the
    // spinner.
    if (m_error) {
        QPointer<BookmarkFolderPickerPanel> self(this);
        auto* box = new BookmarkErrorBox(*m_error, [self] {
            if (self && !self->m_loading)
                self->_loadFolders();
        }, m_content);
        col->addWidget(box);
        col->addStretch(1);
        return;
    }
    if (m_loading) {
        col->addWidget(new BookmarkSpinnerBox(120, m_content));
        col->addStretch(1);
        return;
    }
    auto* scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    QPointer<BookmarkFolderPickerPanel> self(this);
    for (int i = 0; i < m_folders.size(); ++i) {
        auto* row = new BookmarkFolderSurface(SkinMgr::surfaceLight(), SkinMgr::hoverColor(), [self, i] {
            if (self)
                self->_pick(i);
        }, inner);
        row->setObjectName(QStringLiteral("pickerRow"));
        row->setFixedHeight(52);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 0, 12, 0);
        h->setSpacing(10);
        h->addWidget(new BookmarkFolderSvg(bookmarkPickerFolderIcon(i), QSize(28, 28), 1.0, row));
        h->addWidget(bookmarkFolderName(m_folders[i].name, 15, 500, SkinMgr::onSurface(), Qt::AlignLeft, row), 1);
        h->addWidget(new BookmarkFolderSvg(SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_rowRight.svg")
                                                      : QStringLiteral("assets/svg/svg_chev_right.svg"),
                                    QSize(16, 16), 1.0, row));
        list->addWidget(row);
        m_rows << row;
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    // Has to follow setWidget, which turns the fill on for the widget it is given.
    inner->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(scroll, 1);
    m_content->show();
}

} // namespace app
