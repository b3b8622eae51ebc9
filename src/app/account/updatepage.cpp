/*
 * Lays out the update card and acts on its buttons. The constructor looks once at the checker's
 * cached record and builds either the release or the no-record notice; that choice holds for the
 * widget's life. open() shows the card in an OverlayDialog, and closeDialog() finds that dialog by
 * climbing the parents, so the buttons close nothing unless the card sits inside one. A press on
 * the update button reads the address again from the cache, then opens it in the browser or hands
 * over to the checker.
 */
#include "app/account/updatepage.h"

#include "app/account/accountui.h"
#include "app/account/updatechecker.h"
#include "corekit/logutils.h"
#include "uikit/boxstyle.h"
#include "uikit/controls/shotwidget.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace app {
namespace {

// The picture at the top of the card, in the skin's form.
class UpdatePicture : public QWidget {
public:
    explicit UpdatePicture(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(UpdatePage::kWidth, 120);
        SkinMgr::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage img(SkinMgr::assetPath(QStringLiteral("assets/image/update01.png"),
                                            QStringLiteral("assets/image/dark_update01.png")));
        // The clip reaches 8 px below the widget (128 high for a 120 px picture), so its lower
        // rounded corners fall outside and only the top two are cut.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 8), 8, 8);
        p.setClipPath(clip);
        p.drawImage(QRectF(rect()), img);
    }
};

} // namespace

UpdatePage::UpdatePage(UpdateChecker* checker, QWidget* parent)
    : QWidget(parent), m_checker(checker ? checker : &UpdateChecker::instance())
{
    setObjectName(QStringLiteral("UpdatePage"));
    m_hasRecord = m_checker->cached().has_value();
    if (m_hasRecord)
        buildRelease();
    else
        buildNoRecord();
    // Built after the content and raised, since no layout places it and it must lie over the
    // picture. Its left edge is 414 - 20 - 12 = 382.
    m_close = new HoverableSelectableThemeSvgIcon(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg"),
                                                  QString(), QSize(20, 20), false, false, QString(), [this] { closeDialog(); }, this);
    m_close->setObjectName(QStringLiteral("updateClose"));
    m_close->move(kWidth - 20 - 12, 12);
    m_close->raise();
    SkinMgr::follow(this, [this] { update(); });
}

OverlayDialog* UpdatePage::open(QWidget* context, UpdateChecker* checker)
{
    auto* page = new UpdatePage(checker);
    OverlayDialog* d = DialogUtils::showContentDialog(context, page, QColor(0, 0, 0, 128), {}, false);
    // Without a dialog the page has no parent to delete it, so it is freed here and the caller
    // gets null.
    if (!d)
        delete page;
    return d;
}

// Needs a cached record: the optional is dereferenced untested, and the constructor calls this
// only after has_value().
void UpdatePage::buildRelease()
{
    setFixedSize(kWidth, kHeight);
    const AppVersionModel& r = *m_checker->cached();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 20);
    col->setSpacing(0);
    col->addWidget(new UpdatePicture(this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 14, 24, 0);
    body->setSpacing(6);
    body->addWidget(accountui::label(QStringLiteral("发现新版本"), 18, 600, SkinRole::onSurface, this));
    auto* title = accountui::label(r.title, 14, 500, SkinRole::onSurface, this);
    title->setObjectName(QStringLiteral("updateTitle"));
    body->addWidget(title);
    body->addSpacing(4);
    body->addWidget(accountui::label(QStringLiteral("更新内容："), 13, 400, SkinRole::onSurfaceLow, this));
    auto* notes = accountui::label(r.data, 13, 400, SkinRole::onSurfaceLow, this);
    notes->setObjectName(QStringLiteral("updateNotes"));
    notes->setWordWrap(true);
    notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The notes scroll within a fixed 120 px, so long text cannot push the buttons out of the
    // fixed-height card.
    m_notes = new QScrollArea(this);
    m_notes->setObjectName(QStringLiteral("updateNotesArea"));
    m_notes->setFixedHeight(kNotesHeight);
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->setWidgetResizable(true);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setWidget(notes);
    m_notes->viewport()->setAutoFillBackground(false);
    notes->setAutoFillBackground(false); // after setWidget, which turns it on
    body->addWidget(m_notes);
    body->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // A forced release has no button to put it off, so the other fills the row: 414 - 2 * 24 = 366
    // px. Otherwise both have stretch 1 and get (366 - 12) / 2 = 177 px each.
    if (!r.force) {
        auto* later = new accountui::Button(QStringLiteral("下次再说"), accountui::Button::Look::Outlined, 36, this);
        connect(later, &QAbstractButton::clicked, this, [this] { closeDialog(); });
        row->addWidget(later, 1);
    }
    auto* go = new accountui::Button(QStringLiteral("抢先体验"), accountui::Button::Look::Filled, 36, this);
    connect(go, &QAbstractButton::clicked, this, [this] { onPressUpdate(); });
    row->addWidget(go, 1);
    body->addLayout(row);
    col->addLayout(body, 1);
}

void UpdatePage::buildNoRecord()
{
    setFixedSize(kWidth, kNoRecordHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 36, 24, 20);
    col->setSpacing(10);
    auto* head = accountui::label(QStringLiteral("无法获取版本信息"), 17, 600, SkinRole::onSurface, this);
    head->setAlignment(Qt::AlignCenter);
    col->addWidget(head);
    auto* hint = accountui::label(QStringLiteral("请检查网络连接后重试"), 13, 400, SkinRole::onSurfaceLow, this);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    col->addStretch(1);
    auto* ok = new accountui::Button(QStringLiteral("确定"), accountui::Button::Look::Filled, 36, this);
    ok->setFixedWidth(160);
    connect(ok, &QAbstractButton::clicked, this, [this] { closeDialog(); });
    col->addWidget(ok, 0, Qt::AlignHCenter);
}

// Compares the whole text and gives the first match among all descendants, or null, as for "下次再说"
// on a forced release.
QAbstractButton* UpdatePage::button(const QString& text) const
{
    for (auto* b : findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void UpdatePage::onPressUpdate()
{
    // Held in a local, since closing the dialog may take the page with it. Without a record it is
    // empty and fails the address test below.
    const QString url = m_checker->cached() ? m_checker->cached()->download_url : QString();
    if (!UpdateChecker::installerSupported()) {
        // The release comes as a package here: its page opens in the browser and nothing
        // is downloaded or started.
        closeDialog();
        const QUrl u(url);
        if (u.isValid() && (u.scheme() == QLatin1String("https") || u.scheme() == QLatin1String("http")) && !u.host().isEmpty())
            UrlLauncher::onLaunchUrl(url);
        else
            corekit::LogUtils::e(QStringLiteral("UpdatePage: 下载地址不可打开: ") + url);
        return;
    }
    // The dialog closes whatever the outcome; the log gets the enum's number, 0 for Started up to
    // 4 for Failed.
    const UpdateChecker::UpdateStart started = m_checker->onPressUpdate();
    corekit::LogUtils::i(QStringLiteral("UpdatePage: update start %1").arg(int(started)));
    closeDialog();
}

void UpdatePage::closeDialog()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* d = qobject_cast<OverlayDialog*>(w)) {
            // Returns right after closing the nearest dialog, so the loop does not touch w again.
            d->close(DialogResult::cancel);
            return;
        }
}

void UpdatePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius of 8 equals that of the picture's clip, so the top corners line up.
    paintBox(p, QRectF(rect()), BoxStyle{.fill = SkinMgr::popUpColor(), .radii = allCorners(8)});
}

} // namespace app
