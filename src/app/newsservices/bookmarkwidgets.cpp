/*
 * Paints the small bookmark controls and builds the confirm and name dialogs from them. Both
 * dialogs follow one path: dialogFrame makes a card without a parent, the dialog fills it, and
 * openFrame shows it or deletes it. The outcome lives in a shared value that the buttons write
 * before closing and the done callback reads, so closing by any other way reports the untouched
 * default. If no dialog can be opened, done is called at once with that same default.
 */
#include "app/newsservices/bookmarkwidgets.h"

#include "uikit/controls/infinitelistview.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/card.h"
#include "uikit/widgets/dialogs.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QPointer>
#include <memory>

namespace app {

BookmarkFillButton::BookmarkFillButton(const QString& text, QColor fill, QColor textColor, int height, QWidget* parent,
                                       int fontPx)
    : QAbstractButton(parent), m_fill(fill), m_text(textColor)
{
    setText(text);
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    // Hover makes the widget repaint when the pointer enters or leaves, which paintEvent needs
    // because it reads underMouse().
    setAttribute(Qt::WA_Hover);
    setFont(FontTable::uiFont(fontPx, 600));
}

void BookmarkFillButton::setColors(QColor fill, QColor textColor)
{
    m_fill = fill;
    m_text = textColor;
    update();
}

QSize BookmarkFillButton::sizeHint() const
{
    // Leaves 16 px on either side of the text. The height is the one fixed in the constructor.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 32, height()};
}

void BookmarkFillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled button ignores both of its own colours and takes the skin's. Hovering only thins
    // the fill: an opaque one goes to 0.92 alpha, and one at 0.5 goes to 0.46.
    QColor fill = isEnabled() ? m_fill : SkinMgr::disabled();
    if (isEnabled() && underMouse())
        fill.setAlphaF(fill.alphaF() * 0.92f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(isEnabled() ? m_text : SkinMgr::onDisabled());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

BookmarkIconButton::BookmarkIconButton(QString light, QString dark, QSize size, QWidget* parent)
    : QAbstractButton(parent), m_light(std::move(light)), m_dark(std::move(dark)), m_size(size)
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
}

void BookmarkIconButton::setIcons(QString light, QString dark)
{
    m_light = std::move(light);
    m_dark = std::move(dark);
    update();
}

// Worked out again at each paint, so a skin change needs a repaint and no new icons. An empty dark
// path falls back to the light icon.
QString BookmarkIconButton::currentIcon() const { return SkinMgr::isDark() && !m_dark.isEmpty() ? m_dark : m_light; }

void BookmarkIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SvgIcon::paint(p, currentIcon(), QRectF(rect()));
}

BookmarkErrorBox::BookmarkErrorBox(const QString& error, std::function<void()> onRetry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bookmarkErrorBox"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setFont(FontTable::uiFont(12));
    const QFontMetrics fm(m_label->font());
    // At most three lines; a longer error ends in an ellipsis.
    QString shown = QStringLiteral("加载失败：") + error;
    // The text is cut by measuring it in runs of at most 260 px. No line breaks are inserted; the
    // label's word wrap does the breaking.
    const int width = 260;
    QString cut;
    QString rest = shown;
    for (int line = 0; line < 3 && !rest.isEmpty(); ++line) {
        // Starts at one character so that each pass uses up some text, even if a single glyph is
        // wider than the limit.
        int n = 1;
        while (n < rest.size() && fm.horizontalAdvance(rest.left(n + 1)) <= width)
            ++n;
        // Only a third run with text left over is elided, and then from the whole remainder. Text
        // of about 700 px fits in three runs and stays complete; at 900 px the third run ends in
        // an ellipsis.
        if (line == 2 && n < rest.size())
            cut += fm.elidedText(rest, Qt::ElideRight, width);
        else
            cut += rest.left(n);
        rest = rest.mid(n);
    }
    m_label->setText(cut);
    // Keeps the full error readable when the label shows a shortened one.
    m_label->setToolTip(shown);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
    m_label->setPalette(pal);
    row->addWidget(m_label, 1);
    m_retry = new BookmarkFillButton(QStringLiteral("重试"), SkinMgr::primary(), SkinMgr::onPrimary(), 32, this, 13);
    m_retry->setFixedWidth(64);
    connect(m_retry, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
}

void BookmarkErrorBox::setRetryEnabled(bool on) { m_retry->setEnabled(on); }

void BookmarkErrorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SkinMgr::surfaceLight());
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

BookmarkSpinnerBox::BookmarkSpinnerBox(int height, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bookmarkSpinner"));
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new KitSpinner(this);
    spinner->setFixedSize(18, 18);
    row->addWidget(spinner, 0, Qt::AlignCenter);
}

namespace {

QLabel* dialogLabel(const QString& text, int px, int weight, QColor color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(FontTable::uiFont(px, weight));
    l->setWordWrap(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// The dialog's own card: its title row with the close icon, and the column below it.
struct DialogFrame {
    Card* card;
    QVBoxLayout* col;
    BookmarkIconButton* close;
};

// The card has no parent yet, so the caller must pass the frame to openFrame, which settles who
// owns it. With a width of 360 and side margins of 20, the column has 320 px for its content.
DialogFrame dialogFrame(const QString& title)
{
    auto* card = new Card(BoxStyle{.fill = SkinRole::popUpColor, .radii = allCorners(6)});
    card->setObjectName(QStringLiteral("bookmarkDialog"));
    card->setFixedWidth(360);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(16);
    auto* head = new QHBoxLayout;
    head->addWidget(dialogLabel(title, 18, 600, SkinMgr::onSurfaceHigh(), card), 1);
    auto* close = new BookmarkIconButton(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg"),
                                         QSize(28, 28), card);
    close->setObjectName(QStringLiteral("dialogClose"));
    head->addWidget(close);
    col->addLayout(head);
    return {card, col, close};
}

// Over the route's usual dimming; a tap outside dismisses.
OverlayDialog* openFrame(QWidget* context, const DialogFrame& f, std::function<void()> done)
{
    OverlayDialog* d = DialogUtils::showContentDialog(context, f.card, QColor(0, 0, 0, 138), std::move(done));
    // Without a dialog nobody owns the card, so it is deleted here with all its children. After a
    // null result the callers must not touch the frame or any widget they put in it.
    if (!d) {
        delete f.card;
        return nullptr;
    }
    QObject::connect(f.close, &QAbstractButton::clicked, d, [d] { d->close(DialogResult::cancel); });
    return d;
}

class NameLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Both Enter keys stop here, even with no handler set. QLineEdit would otherwise ignore
        // the event after handling it and let it travel on to the parent widgets.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (onEnter)
                onEnter();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

} // namespace

OverlayDialog* BookmarkDialogs::confirm(QWidget* context, const QString& title, const QString& message,
                                        const QString& confirmText, QColor confirmFill, std::function<void(bool)> done)
{
    const DialogFrame f = dialogFrame(title);
    f.col->addWidget(dialogLabel(message, 15, 400, SkinMgr::onSurface(), f.card));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* cancel = new BookmarkFillButton(QStringLiteral("取消"), SkinMgr::surfaceLight(), SkinMgr::onSurface(), 44, f.card);
    auto* ok = new BookmarkFillButton(confirmText, confirmFill, QColor(Qt::white), 44, f.card);
    ok->setObjectName(QStringLiteral("confirmButton"));
    row->addWidget(cancel, 1);
    row->addWidget(ok, 1);
    f.col->addLayout(row);
    // Shared by the OK handler and the done callback, since both run after this function has
    // returned. It stays false for cancel, the close icon and a tap outside.
    auto yes = std::make_shared<bool>(false);
    OverlayDialog* d = openFrame(context, f, [yes, done] {
        if (done)
            done(*yes);
    });
    if (!d) {
        if (done)
            done(false);
        return nullptr;
    }
    QObject::connect(cancel, &QAbstractButton::clicked, d, [d] { d->close(DialogResult::cancel); });
    // The flag must be set before close(), because closing can run the callback that reads it.
    QObject::connect(ok, &QAbstractButton::clicked, d, [d, yes] {
        *yes = true;
        d->close(DialogResult::confirm);
    });
    d->setFocus();
    return d;
}

OverlayDialog* BookmarkDialogs::nameInput(QWidget* context, const NameOptions& o, std::function<void(_FolderEditResult)> done)
{
    const DialogFrame f = dialogFrame(o.title);
    QWidget* card = f.card;
    QVBoxLayout* col = f.col;
    auto* input = new NameLineEdit(card);
    input->setObjectName(QStringLiteral("folderNameInput"));
    // Set before the initial text, so a longer starting name is cut to the limit too.
    input->setMaxLength(kMaxNameLength);
    input->setPlaceholderText(o.hint);
    input->setText(o.initial);
    input->setFixedHeight(40);
    input->setFont(FontTable::uiFont(14));
    input->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:none;border-radius:6px;padding:0 8px;}")
                             .arg(SkinMgr::surfaceLight().name(QColor::HexArgb), SkinMgr::onSurface().name(QColor::HexArgb)));
    auto* clear = new BookmarkIconButton(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg"),
                                         QSize(20, 20), input);
    clear->setObjectName(QStringLiteral("clearInput"));
    // The clear icon sits inside the field, 20 px wide and 8 px from its right edge. This margin
    // keeps the text from running under it.
    input->setTextMargins(0, 0, 26, 0);
    auto* inputRow = new QHBoxLayout(input);
    inputRow->setContentsMargins(0, 0, 8, 0);
    inputRow->addStretch(1);
    inputRow->addWidget(clear);
    col->addWidget(input);
    auto* ok = new BookmarkFillButton(o.confirmText, SkinMgr::primary(), QColor(Qt::white), 44, card);
    ok->setObjectName(QStringLiteral("confirmName"));
    col->addWidget(ok);
    QPushButton* del = nullptr;
    if (o.withDelete) {
        del = new QPushButton(card);
        del->setObjectName(QStringLiteral("deleteFolder"));
        del->setText(QStringLiteral("删除文件夹"));
        del->setIcon(QIcon(SvgIcon::pixmap(QStringLiteral("assets/svg/delete_02.svg"), QSize(16, 16), card->devicePixelRatioF())));
        del->setFlat(true);
        del->setCursor(Qt::PointingHandCursor);
        del->setFont(FontTable::uiFont(14));
        del->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent;}")
                               .arg(SkinMgr::important().name(QColor::HexArgb)));
        col->addWidget(del, 0, Qt::AlignHCenter);
    }
    // "syncEnable": the confirm button follows whether the trimmed input holds text.
    auto sync = [input, ok, clear] {
        // The two tests differ on purpose of use: a field holding only spaces cannot be confirmed
        // but can still be cleared.
        ok->setEnabled(!input->text().trimmed().isEmpty());
        clear->setVisible(!input->text().isEmpty());
    };
    // The initial text was set before the connection below exists, so the first state has to be
    // applied by hand.
    sync();
    QObject::connect(input, &QLineEdit::textChanged, ok, sync);
    QObject::connect(clear, &QAbstractButton::clicked, input, [input] {
        input->clear();
        input->setFocus();
    });
    auto answer = std::make_shared<_FolderEditResult>();
    OverlayDialog* d = openFrame(context, f, [answer, done] {
        if (done)
            done(*answer);
    });
    if (!d) {
        if (done)
            done({});
        return nullptr;
    }
    // The empty check is repeated here because the Enter key calls this directly and does not pass
    // through the disabled button. An empty name leaves the dialog open; " News " is returned as
    // "News".
    auto accept = [d, input, answer] {
        const QString t = input->text().trimmed();
        if (t.isEmpty())
            return;
        answer->name = t;
        d->close(DialogResult::confirm);
    };
    // Assigned only now because the handler needs the opened dialog.
    input->onEnter = accept;
    QObject::connect(ok, &QAbstractButton::clicked, d, accept);
    if (del)
        QObject::connect(del, &QAbstractButton::clicked, d, [d, answer] {
            // Deleting closes with the same result as confirming, so the caller must look at
            // deleteRequested. The name is left unset, whatever was typed.
            answer->deleteRequested = true;
            d->close(DialogResult::confirm);
        });
    input->setFocus();
    return d;
}

} // namespace app
