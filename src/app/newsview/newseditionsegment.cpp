/*
 * Draws a two-chip pill and turns left clicks on it into edition changes. The chosen edition is
 * held by PlusEditionMag, not here: painting and both tap handlers ask for it afresh through
 * _isEnhanced(), and the change notification or a membership change only schedules a repaint. A
 * click goes from mouseReleaseEvent to one of the handlers, which sets the edition at once, offers
 * membership or asks first. The same chip rectangles serve painting and hit testing, so the two
 * cannot drift apart.
 */
#include "app/newsview/newseditionsegment.h"

#include "app/account/userinfomag.h"
#include "app/core/session.h"
#include "app/news/plusedition.h"
#include "app/newsservices/plusmemberdialog.h"
#include "corekit/notifycenter.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/dialogs.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace app {

using corekit::NotifyKey;

namespace {
constexpr int kPad = 3;
// Shared by chipWidth() and paintEvent, so the labels are measured in the font they are drawn
// with.
QFont segmentChipFont() { return FontTable::uiFont(13, 500); }
int chipWidth() { return QFontMetrics(segmentChipFont()).horizontalAdvance(QStringLiteral("增强版")) + 24; }
} // namespace

NewsEditionSegment::NewsEditionSegment(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("newsEditionSegment"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    m_state.addNotify(NotifyKey::strNewsEditionChanged, [this](const QVariant&) { update(); });
    connect(&UserInfoMag::instance(), &UserInfoMag::membershipChanged, this, [this](int) { update(); });
}

NewsEditionSegment::~NewsEditionSegment() { m_state.dispose(); }

bool NewsEditionSegment::_isEnhanced() { return PlusEditionMag::instance().uiShowEnhancedEdition(); }

// Room for two equal chips and the padding: with a chip 63 wide this gives 3 * 2 + 63 * 2 = 132 by
// 32.
QSize NewsEditionSegment::sizeHint() const { return {kPad * 2 + chipWidth() * 2, kHeight}; }

QRect NewsEditionSegment::normalChip() const { return {kPad, kPad, chipWidth(), kHeight - 2 * kPad}; }

// Starts where the normal chip ends, with no pixel in both: at a chip width of 63 the normal one
// covers x 3 to 65 and this one 66 to 128.
QRect NewsEditionSegment::enhancedChip() const { return {kPad + chipWidth(), kPad, chipWidth(), kHeight - 2 * kPad}; }

void NewsEditionSegment::_onTapEnhancedEdition()
{
    if (_isEnhanced())
        return;
    // Only membership code 4 switches directly; any other code gets the membership dialog and
    // leaves the edition as it is.
    if (Session::current().membershipCode() == 4)
        PlusEditionMag::instance().setUiShowEnhancedEdition(true);
    else
        PlusMemberDialog::show(this, QStringLiteral("增强版"));
}

void NewsEditionSegment::_onTapNormalEdition()
{
    // m_asking keeps a second click from opening another confirmation while one is still
    // unanswered.
    if (!_isEnhanced() || m_asking)
        return;
    DialogUtils::ConfirmOptions o;
    // The left button switches; in the dialog's terms it is the cancel button.
    o.cancelText = QStringLiteral("仍要切换");
    o.confirmText = QStringLiteral("暂不切换");
    m_asking = true;
    // The answer may come after the segment is destroyed; the QPointer is null by then, so the
    // callback can tell.
    QPointer<NewsEditionSegment> self = this;
    DialogUtils::showConfirmDialog(kConfirmMessage, this, QStringLiteral("温馨提示"), o,
                                   [self](std::optional<DialogResult> r) {
                                       if (self)
                                           self->m_asking = false;
                                       // An empty result compares unequal to cancel and so keeps
                                       // the enhanced edition. The switch uses no member of the
                                       // segment, so it works even when self is gone.
                                       if (r == DialogResult::cancel)
                                           PlusEditionMag::instance().setUiShowEnhancedEdition(false);
                                   });
}

void NewsEditionSegment::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    if (normalChip().contains(p))
        _onTapNormalEdition();
    else if (enhancedChip().contains(p))
        _onTapEnhancedEdition();
}

void NewsEditionSegment::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enhanced = _isEnhanced();
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    if (enhanced) {
        QLinearGradient g(0, 0, width(), 0);
        if (SkinMgr::isDark()) {
            g.setColorAt(0, QColor::fromRgba(0xFF44432A));
            g.setColorAt(1, QColor::fromRgba(0xFF1E3841));
        } else {
            g.setColorAt(0, SkinMgr::plusGradSolidStart());
            g.setColorAt(1, SkinMgr::plusGradSolidEnd());
        }
        p.fillPath(pill, g);
    } else {
        p.fillPath(pill, SkinMgr::onInputLow());
    }
    // The raised chip marks the current edition and is drawn over the pill but under both labels.
    const QRect on = enhanced ? enhancedChip() : normalChip();
    QPainterPath chip;
    chip.addRoundedRect(QRectF(on), on.height() / 2.0, on.height() / 2.0);
    p.fillPath(chip, SkinMgr::surface());
    p.setFont(segmentChipFont());
    p.setPen(enhanced ? SkinMgr::onSurfaceLow() : SkinMgr::onSurface());
    p.drawText(normalChip(), Qt::AlignCenter, QStringLiteral("普通版"));
    p.setPen(SkinMgr::onpluslight());
    p.drawText(enhancedChip(), Qt::AlignCenter, QStringLiteral("增强版"));
}

} // namespace app
