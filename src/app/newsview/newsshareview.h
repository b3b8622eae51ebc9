#pragma once

#include "app/news/newsmodel.h"
#include "uikit/controls/shotwidget.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace app {

class HoverWidget;
class MyBadgeNumView;

// A QR code of one text, black modules on white, drawn into its box.
class ShareQrImage {
public:
    enum class Level { L, M };
    // The module matrix (true = dark), empty when the text cannot be encoded.
    [[nodiscard]] static QList<QList<bool>> matrix(const QString& text, Level level);
    // The code drawn at `size` logical pixels and device ratio `dpr`, on white with a margin.
    [[nodiscard]] static QImage render(const QString& text, Level level, int size, qreal dpr, int margin);
};

// The card's header row: the subtitle art or the plus badge, and the Beijing time and weekday.
class ShareTopWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShareTopWidget(const NewsModel& model, QWidget* parent = nullptr);
    // "MM-dd HH:mm:ss" and the zh_CN weekday of a time, both in Beijing time.
    [[nodiscard]] static QString timeText(const QDateTime& t);
    [[nodiscard]] static QString weekdayText(const QDateTime& t);
};

// The calendar value block of a calendar item.
class ShareCalendarWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShareCalendarWidget(const NewsModel& model, QWidget* parent = nullptr);
};

// The download row: the app's texts and a QR code of the download page (level L).
class ShareQrcodeWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kQrSize = 68;
    explicit ShareQrcodeWidget(QWidget* parent = nullptr);
    [[nodiscard]] QRect qrRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The small downward triangle under the WeChat bubble.
class TrianglePainter : public QWidget {
    Q_OBJECT
public:
    explicit TrianglePainter(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The WeChat bubble: a QR code of the share link (level M) to scan with the phone.
class ShareWechatQrc : public QWidget {
    Q_OBJECT
public:
    static constexpr int bubbleWidth = 96;
    static constexpr int bubbleHeight = 113 + 8;
    explicit ShareWechatQrc(QString shareLink, QWidget* parent = nullptr);
    [[nodiscard]] const QString& shareLink() const { return m_link; }
    [[nodiscard]] QRect qrRect() const { return {10 + 6, 8 + 6, 64, 64}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_link;
};

// Hands a card image with its text to the Weibo web share page in the browser.
class SocialShareService {
public:
    // The page address: plain HTTP on the configured host, "/share/share.php?title=<text>".
    // No "pic": the page could not read a local file, and the path would leave the machine.
    [[nodiscard]] static QString weiboShareUrl(const QString& text);
    // The launch runs on the next turn of the event loop.
    static bool share(const QByteArray& png, const QString& text, const QString& link);
};

// The share card's bar: comment, bookmark, copy text, save image, WeChat, Weibo, copy link.
class ShareBottomWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 73;
    static constexpr int kButtonWidth = 72; // at most

    ShareBottomWidget(NewsModelPtr model, ShotController* shot, QString shareLink, QWidget* parent = nullptr);

    void _onComment();
    void _onBookmarkTap();
    void _copyText();
    void _copyLink();
    void _saveImage();
    void _shareTo();
    void setWechatHover(bool hover);

    [[nodiscard]] QStringList buttonLabels() const;
    [[nodiscard]] bool textCopied() const { return m_textCopied; }
    [[nodiscard]] bool linkCopied() const { return m_linkCopied; }
    [[nodiscard]] bool wechatHover() const { return m_wechatHover; }
    [[nodiscard]] ShareWechatQrc* bubble() const { return m_bubble; }
    [[nodiscard]] MyBadgeNumView* badge() const { return m_badge; }
    [[nodiscard]] QWidget* button(const QString& label) const;
    [[nodiscard]] QScrollArea* row() const { return m_scroll; }
    // Each button's width: kButtonWidth, or less where that many would not fit the bar.
    [[nodiscard]] int buttonWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeButtons();
    void record(const QString& what);

    NewsModelPtr m_model;
    ShotController* m_shot;
    QString m_link;
    bool m_textCopied = false, m_linkCopied = false, m_wechatHover = false, m_bookmarkBusy = false;
    bool m_commentAllowed = false;
    qint64 m_commentCount = 0;
    QScrollArea* m_scroll = nullptr;
    QList<QWidget*> m_buttons;
    MyBadgeNumView* m_badge = nullptr;
    QPointer<ShareWechatQrc> m_bubble;
};

// One flash item as a picture card: header, title, text or calendar block, picture and the
// download QR code above the share bar. The part above the bar is what gets captured.
class NewsShareView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    static constexpr int kMinHeight = 360;
    static constexpr int kFixedPart = 394;

    NewsShareView(NewsModelPtr model, double maxCardHeight, QWidget* parent = nullptr);

    // Opens the card as a modal dialog over the window of context.
    static NewsShareView* open(QWidget* context, const NewsModelPtr& model);
    // The link shared for an item: the flash site + "/detail/" + id.
    [[nodiscard]] static QString shareLinkFor(const NewsModel& model);
    // The unclamped content height and the card height.
    [[nodiscard]] static double contentHeight(const NewsModel& model, int fontSize);
    [[nodiscard]] static double cardHeight(const NewsModel& model, int fontSize, double maxCardHeight);

    [[nodiscard]] const QString& shareLink() const { return m_link; }
    [[nodiscard]] ShotController& shotController() { return m_shot; }
    [[nodiscard]] ShareBottomWidget* bar() const { return m_bar; }
    [[nodiscard]] QWidget* captureRegion() const { return m_capture; }
    [[nodiscard]] QWidget* captureContent() const { return m_content; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    NewsModelPtr m_model;
    QString m_link;
    ShotController m_shot;
    QWidget* m_capture = nullptr;
    QWidget* m_content = nullptr;
    ShareBottomWidget* m_bar = nullptr;
};

} // namespace app
