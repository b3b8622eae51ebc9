/*
 * Builds the look of an impact chip from a calendar value and shows it in a label. affectChipLook
 * is the pure half: it takes the wording from CalendarMoreLess and picks colours by direction,
 * stars, publication state and skin. The constructor and setValue both pass its result to apply,
 * which is the one place that touches the widget, so a reused label ends up like a new one.
 */
#include "app/calendar/calendarmorelessitem.h"

#include "app/calendar/calendardatemodel.h"
#include "app/calendar/calendarmoreless.h"
#include "app/core/windowutil.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"

#include <utility>

namespace app {

namespace {
const QColor kChipRed(0xFFE14454);
const QColor kChipGreen(0xFF49AA76);
} // namespace

AffectChipLook affectChipLook(const CalendarDateModel* v)
{
    AffectChipLook look;
    // No value, or an iShowAffect that is set to 0, gives a look with shown = false; an unset
    // iShowAffect still shows the chip.
    if (!v || (v->iShowAffect && *v->iShowAffect == 0))
        return look;
    look.shown = true;
    const SkinPalette& p = SkinMgr::palette();
    const QString affect = CalendarMoreLess::getMoreLess(v->fActual, v->strConsensus, v->strPrevious, v->iAffect);
    const bool strong = v->iStarNum >= 3;
    const bool unpublished = v->iPubState == CalendarPublicState::Unpublic;
    // From three stars on, a published figure gets white text on the full colour; otherwise the
    // text takes the colour over a faint tint.
    const bool filled = strong && !unpublished;
    auto faint = [](QColor c, double a) {
        c.setAlphaF(float(a));
        return c;
    };
    if (affect == QStringLiteral("利多") || affect == QStringLiteral("利空")) {
        const QColor base = affect == QStringLiteral("利多") ? kChipRed : kChipGreen;
        look.text = affect + CalendarMoreLess::getLastMoreLess();
        look.textColor = filled ? QColor(Qt::white) : base;
        look.background = filled ? base : faint(base, affect == QStringLiteral("利多") ? 0.1 : 0.2);
    } else if (affect == QStringLiteral("影响较小")) {
        look.text = affect;
        look.textColor = SkinMgr::isDark() ? QColor(0xFFD49B31) : QColor(0xFFE59900);
        look.background = SkinMgr::isDark() ? QColor(0xFF403F38) : QColor(0xFFFDF5DD);
    } else {
        look.text = affect;
        look.textColor = p.onSurfaceLow;
        look.background = p.surfaceLight;
    }
    // Runs last because it overrides the text colour of whichever branch was taken, while the
    // background stays.
    if (unpublished)
        look.textColor = p.onSurfaceLow;
    return look;
}

CalendarMoreLessItem::CalendarMoreLessItem(const CalendarDateModel* value, int height, QWidget* parent)
    : QLabel(parent), m_height(height)
{
    setObjectName(QStringLiteral("affectChip"));
    apply(affectChipLook(value));
}

void CalendarMoreLessItem::setValue(const CalendarDateModel* value) { apply(affectChipLook(value)); }

void CalendarMoreLessItem::apply(AffectChipLook look)
{
    m_look = std::move(look);
    if (!m_look.shown) {
        hide();
        // Remembers that the look, not the owner, hid the label, so that a later shown look may
        // bring it back.
        m_hiddenForLook = true;
        return;
    }
    setText(m_look.text);
    setAlignment(Qt::AlignCenter);
    setFont(FontTable::uiFont(12, 700));
    setFixedSize(68, WindowUtil::instance().isMiniWindow() ? 25 : m_height);
    // A style sheet polishes the label again: only for other colours.
    const QString sheet = QStringLiteral("QLabel{color:%1;background:%2;border-radius:2px;}")
                              .arg(m_look.textColor.name(QColor::HexArgb), m_look.background.name(QColor::HexArgb));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    // The flag is cleared as it is read. A label its owner has hidden stays hidden, and a newly
    // built one waits for its parent instead of opening as a window of its own.
    if (std::exchange(m_hiddenForLook, false))
        show();
}

} // namespace app
