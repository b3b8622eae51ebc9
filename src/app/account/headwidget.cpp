#include "app/account/headwidget.h"

#include "app/account/loginpagerequest.h"
#include "app/account/loginrequestmag.h"
#include "app/account/userinfomag.h"
#include "uikit/sizehelper.h"
#include "uikit/svgicon.h"
#include "uikit/widgets/hoverwidgets.h"
#include "uikit/widgets/modaloverlay.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

namespace app {
namespace {

// The membership frame over the avatar; a frame asset that cannot be read draws
// nothing rather than hiding the avatar under an error box.
class FrameLayer : public QWidget {
public:
    FrameLayer(const QString& asset, QWidget* parent)
        : QWidget(parent), m_img(SvgIcon::resourcePath(asset))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_img.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_img);
    }

private:
    QImage m_img;
};

} // namespace

void HeadWidget::setLoginPageRequest(LoginPageRequest request) { app::LoginPageRequest::setHandler(std::move(request)); }

void HeadWidget::installProfileCard()
{
    ModalOverlay::setProfileHeadFactory([] { return new HeadWidget(false); });
    ModalOverlay::setProfileSource([] {
        const UserInfoMag& user = UserInfoMag::instance();
        return ModalOverlay::ProfileInfo{user.strNick(), user.strUserId()};
    });
    ModalOverlay::setLogOutAction([] { LoginRequestMag::instance().requestLogOut(); });
}

void HeadWidget::uninstallProfileCard()
{
    ModalOverlay::setProfileHeadFactory({});
    ModalOverlay::setProfileSource({});
    ModalOverlay::setLogOutAction({});
}

HeadWidget::HeadWidget(bool clickable, int width, int height, QWidget* parent)
    : QWidget(parent)
    , m_clickable(clickable)
    , m_size(int(SizeHelper::w(width)), int(SizeHelper::h(height)))
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    setFixedSize(m_size);
    addNotify(corekit::NotifyKey::strLoginSucces, [this](const QVariant&) {
        ModalOverlay::hideAll();
        rebuild();
    });
    addNotify(corekit::NotifyKey::strOnWinResized, [](const QVariant&) { ModalOverlay::hideAll(); });
    rebuild();
}

void HeadWidget::rebuild()
{
    const UserInfoMag& user = UserInfoMag::instance();
    m_avatar = user.strAvatar();
    m_frame = m_avatar.isEmpty() ? QString() : user.strVipHeadImage();

    QWidget* content = nullptr;
    if (!m_avatar.isEmpty()) {
        content = new QWidget;
        content->setFixedSize(m_size);
        MyCachedNetworkImage::Options o;
        o.size = m_size;
        o.cover = true;
        o.circle = true;
        auto* avatar = new MyCachedNetworkImage(m_avatar, o, content);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!m_frame.isEmpty()) {
            auto* frame = new FrameLayer(m_frame, content);
            frame->setGeometry(QRect(QPoint(), m_size));
        }
    } else {
        content = new TintedSvgIcon(QStringLiteral("assets/svg/log_head.svg"), QColor(), m_size);
        content->setFixedSize(m_size);
    }
    content->setAttribute(Qt::WA_TransparentForMouseEvents);

    HoverLightContainer::Options o;
    o.width = m_size.width();
    o.height = m_size.height();
    o.padding = {};
    o.hoverColor = Qt::transparent;
    if (m_clickable)
        o.onTap = [this] { onTap(); };
    auto* box = new HoverLightContainer(content, o, this);
    box->setObjectName(QStringLiteral("headBox"));
    if (m_box) {
        layout()->replaceWidget(m_box, box);
        m_box->hide();
        m_box->deleteLater();
    } else {
        layout()->addWidget(box);
    }
    m_box = box;
}

void HeadWidget::onTap()
{
    // A token alone (refused or not yet confirmed by the user centre) would open a card
    // with no name or id and a log-out for nobody: that user signs in instead.
    if (UserInfoMag::instance().hasSignedInUser()) {
        // Opened again on each tap; the card sits right of the box, moved to line up
        // its pointer with the avatar.
        const QPoint at = m_box->mapToGlobal(QPoint(0, 0)) + QPoint(-105, 90);
        ModalOverlay::showProfile(m_box, at, m_box->size());
        return;
    }
    app::LoginPageRequest::show(this);
}

} // namespace app
