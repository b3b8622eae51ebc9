#pragma once

#include "app/newsservices/bookmarkmodels.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace app {

class BookmarkIconButton;

// Colours of the four hot levels ("火", "热", "沸", "爆"); anything else is the accent.
class BookmarkHotStyle {
public:
    [[nodiscard]] static QColor foreground(const QString& hot);
    [[nodiscard]] static QColor background(const QString& hot);
};

// Stands in for the text of a VIP item the reader cannot see; leads to the VIP page.
class BookmarkVipUnlockPlaceholder : public QWidget {
    Q_OBJECT
public:
    BookmarkVipUnlockPlaceholder(QString itemId, QString vipTitle, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    void setItemId(const QString& itemId);
    void tap();
    [[nodiscard]] static QString vipPageUrl();
    // 900 at a device pixel ratio of 1.5 or more, else 700.
    [[nodiscard]] static int titleWeight(qreal devicePixelRatio) { return devicePixelRatio >= 1.5 ? 900 : 700; }

private:
    QString m_itemId;
    QLabel* m_title = nullptr;
};

// The views of the flash screens a card borrows (they live a floor above); the composition
// root installs the flash screens' own. There are no defaults: a card built before they are
// installed logs the missing view once and leaves that part empty.
struct BookmarkCardViews {
    // A calendar value; `timeText` is its time line (none when empty).
    std::function<QWidget*(const NewsModelPtr& model, const QColor& timeColor, const QString& timeText, QWidget* parent)> calendar;
    // Text cut to maxLines at `width`, ending in the card's marker; onExpand on its tap.
    std::function<QWidget*(const QString& text, const QFont& font, const QColor& color, int maxLines, int width,
                           std::function<void()> onExpand, QWidget* parent)>
        foldedText;
    // The share card for an item over the window.
    std::function<void(QWidget* context, const NewsModelPtr& model)> share;
    // Puts another text into a view `foldedText` made, in place; false when it cannot (the
    // card then makes a new one).
    std::function<bool(QWidget* folded, const QString& text, const QFont& font, const QColor& color, int maxLines, int width)>
        refoldText;
    // Puts another value into a view `calendar` made, in place; false when it cannot (the
    // card then makes a new one).
    std::function<bool(QWidget* view, const NewsModelPtr& model, const QColor& timeColor, const QString& timeText)> refillCalendar;

    static BookmarkCardViews& current();
    static void install(BookmarkCardViews views);
};

[[nodiscard]] QString _formatBookmarkActiveTime(const QString& text);
[[nodiscard]] QString _bookmarkPlainFromHtml(const QString& html);
[[nodiscard]] QString _bookmarkPlainFromIntp(const QString& text);
// "{key: value, ...}" of a raw payload.
[[nodiscard]] QString bookmarkRawText(const ordered_json& raw);
// How many lines `text` takes at `width` (no limit), and the last line's width.
struct BookmarkTextLines {
    int count = 0;
    qreal lastWidth = 0;
};
[[nodiscard]] BookmarkTextLines bookmarkTextLines(const QString& text, const QFont& font, int width, qreal lineHeight = 1.0);

// A card's time line painted as a plain one-line label at its left would paint it: a card
// is made for each row scrolled in, and a label and its row cost a layout and a polish each.
class BookmarkCardTimeHeader : public QWidget {
public:
    BookmarkCardTimeHeader(QString text, const QFont& font, QColor color, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    QString m_text;
    mutable QSize m_hint;
};

// One entry of the bookmark list: header time, body by item type, footer with the folder
// chip, hot tag, remark links, remove and share.
class BookmarkListCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFlashLines = 4;
    static constexpr int kIntpLines = 6;
    static inline const QString kExpand = QStringLiteral(" 展\u2060开");
    static inline const QString kCollapse = QStringLiteral(" 收\u2060起");

    BookmarkListCard(BookmarkListItemModel item, QString folderLabel, int width, QWidget* parent = nullptr);
    ~BookmarkListCard() override;

    // Another entry resets the expanded flag; the same one keeps it.
    void setEntry(BookmarkListItemModel item, QString folderLabel);
    [[nodiscard]] const BookmarkListItemModel& entry() const { return m_item; }
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    [[nodiscard]] bool isBusy() const { return m_busy; }
    // Called when the expanded flag changes (the list keeps it per entry).
    std::function<void(bool expanded)> onExpandedChanged;

    // What the card shows, for tests and the list's row heights.
    [[nodiscard]] QString bodyKind() const { return m_bodyKind; }
    [[nodiscard]] QString bodyText() const { return m_bodyText; }
    [[nodiscard]] QString marker() const { return m_marker; }
    [[nodiscard]] bool hasHeader() const { return m_header != nullptr; }
    [[nodiscard]] QString headerTime() const { return m_headerTime; }
    [[nodiscard]] QStringList remarkChips() const { return m_chipLabels; }
    [[nodiscard]] QWidget* folderChip() const { return m_folderChip; }
    [[nodiscard]] QWidget* hotTag() const { return m_hotTag; }
    [[nodiscard]] bool hasPicture() const { return m_picture != nullptr; }
    [[nodiscard]] BookmarkVipUnlockPlaceholder* placeholder() const { return m_placeholder; }
    [[nodiscard]] BookmarkIconButton* removeButton() const { return m_remove; }
    [[nodiscard]] int measuredHeight() const;
    // A close guess of measuredHeight without building the card: the list's row height
    // until a card of the row has been made.
    // Entries of one kind show the same parts: a card moves between them setting texts only.
    [[nodiscard]] static int kindOf(const BookmarkListItemModel& item);
    [[nodiscard]] static int estimateHeight(const BookmarkListItemModel& item, bool withFolderChip, int width, bool expanded);

    // The footer's taps.
    void tapRemove();
    void tapRemark(int index);
    void _showFolderPopupDesktop();
    void _showShare();
    void tapMarker();
    [[nodiscard]] NewsModelPtr _resolveShareNewsModel() const;
    [[nodiscard]] static NewsModelPtr _tryResolveCalendarModel(const InterpBookmarkPayload& payload);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Parts;
    void rebuild();
    void bind();
    QWidget* _buildBody();
    QWidget* _buildFlashBlock(const FlashBookmarkPayload& p);
    QWidget* _buildIntpBlock(const IntpBookmarkPayload& p);
    QWidget* _buildExpandableBodyText(const QString& text, const QFont& font, const QColor& color, int limit,
                                      qreal lineHeight, QWidget* parent);
    void _buildFooterRow();
    void insertBody(QWidget* body);
    QWidget* calendarView(const NewsModelPtr& model, const QString& timeText, QWidget* parent);
    bool refillCalendar(QWidget* view, const NewsModelPtr& model, const QString& timeText);
    QWidget* rawText(const ordered_json& raw, int lines, QWidget* parent);
    QWidget* placeholderFor(const QString& vipTitle, QWidget* parent);
    void openRemark(const FlashBookmarkRemark& remark);

    BookmarkListItemModel m_item;
    QString m_folderLabel;
    int m_width;
    bool m_expanded = false;
    bool m_busy = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_folderChip = nullptr;
    QWidget* m_hotTag = nullptr;
    QWidget* m_picture = nullptr;
    BookmarkVipUnlockPlaceholder* m_placeholder = nullptr;
    BookmarkIconButton* m_remove = nullptr;
    QString m_bodyKind, m_bodyText, m_marker, m_headerTime;
    QStringList m_chipLabels;
    QList<FlashBookmarkRemark> m_remarks;
    std::unique_ptr<Parts> m_parts;
    QString m_skin;
};

} // namespace app
