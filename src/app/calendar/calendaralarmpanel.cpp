/*
 * Offers a switch for each lead time that can still be used, below an optional card describing the
 * item. The constructor fixes the offered list, the rows and the height. flip() then accepts a
 * single change, passes it to CalendarClockManager, reports it through onChanged and
 * closeRequested, and hides the popup panel it finds among its parents. Later changes are ignored,
 * since m_done is not reset.
 */
#include "app/calendar/calendaralarmpanel.h"

#include "corekit/clock.h"
#include "uikit/controls/customswitchadvanced.h"
#include "uikit/fonttable.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/images.h"
#include "uikit/widgets/mycontainer.h"
#include "uikit/widgets/popuppanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

namespace {
// The time is shown as Beijing wall time, whatever the time zone of the machine.
QString sendTime(qint64 epochSeconds)
{
    const QTime t = beijingWallOfSecs(epochSeconds).time();
    return QString::asprintf("%02d:%02d 发送提醒", t.hour(), t.minute());
}
} // namespace

CalendarAlarmPanel::CalendarAlarmPanel(Input input, QWidget* parent) : QWidget(parent), m_in(std::move(input))
{
    setObjectName(QStringLiteral("calendarAlarmPanel"));
    // Options whose send time is still ahead; with none, the first all the same. An item
    // without a publication time has nothing to be reminded of.
    if (m_in.iPubTime > 0) {
        // The clock gives milliseconds while publication times are in seconds. The comparison
        // below is strict: a lead of 300 s is offered when the item is 301 s away, but not at
        // exactly 300 s.
        const qint64 now = corekit::Clock::nowMs() / 1000;
        for (const ReminderOption& o : CalendarClockManager::_getInstance().getReminderOpList())
            if (now < m_in.iPubTime - o.seconds)
                m_offered.append(o);
        if (m_offered.isEmpty())
            m_offered.append(CalendarClockManager::_getInstance().getReminderOpList().first());
    }

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(0);
    if (m_in.dateModel) {
        const CalendarDateModel& d = *m_in.dateModel;
        m_card = new QWidget(this);
        m_card->setObjectName(QStringLiteral("alarmCard"));
        auto* cardCol = new QVBoxLayout(m_card);
        cardCol->setContentsMargins(12, 10, 12, 10);
        cardCol->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new FlagWidget(d.strFlagUrl.value_or(QString()), m_card));
        m_cardLine = new QLabel(QStringLiteral("将在 ") + d.strShowTime + QStringLiteral(" 公布"), m_card);
        m_cardLine->setFont(FontTable::uiFont(13));
        line->addWidget(m_cardLine, 1);
        line->addWidget(new IconStar(int(d.iStarNum), m_card));
        cardCol->addLayout(line);
        m_cardTitle = new QLabel(d.strIndicatorName.value_or(QString()), m_card);
        m_cardTitle->setWordWrap(true);
        m_cardTitle->setFont(FontTable::uiFont(16, d.iStarNum >= 4 ? 700 : 400));
        cardCol->addWidget(m_cardTitle);
        col->addWidget(m_card);
        col->addSpacing(8);
    }
    for (int i = 0; i < m_offered.size(); ++i) {
        const ReminderOption& o = m_offered[i];
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("alarmRow"));
        row->setAttribute(Qt::WA_Hover);
        row->setFixedHeight(kRowHeight);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 0, 8, 0);
        auto* label = new QLabel(o.label, row);
        label->setFont(FontTable::uiFont(15));
        auto* when = new QLabel(sendTime(m_in.iPubTime - o.seconds), row);
        when->setFont(FontTable::uiFont(13));
        // The switch starts on only where the row's lead equals the one now set. If that lead has
        // no row any more, no switch starts on.
        auto* sw = new CustomSwitchAdvanced(o.seconds == m_in.iAheadTime, row);
        sw->setFixedSize(38, 20);
        // The row index stays valid because m_offered is not changed after the constructor.
        connect(sw, &CustomSwitchAdvanced::changed, this, [this, i](bool on) { flip(i, on); });
        h->addWidget(label);
        h->addStretch(1);
        h->addWidget(when);
        h->addSpacing(12);
        h->addWidget(sw);
        col->addWidget(row);
        m_rows << row;
        m_rowTexts << label << when;
        m_switches << sw;
    }
    col->addStretch(1);
    // Three options give 130 + 3 * 54 = 292; an item without a publication time has no rows and
    // gets 130.
    setFixedHeight(heightFor(int(m_offered.size())));
    SkinMgr::follow(this, [this] { applySkin(); });
}

void CalendarAlarmPanel::applySkin()
{
    const SkinPalette& p = SkinMgr::palette();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, p.surface);
    setPalette(pal);
    for (QLabel* l : m_rowTexts)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(p.onSurface.name(QColor::HexArgb)));
    // The rules name #alarmRow, so the border and hover colour do not spread to the labels and the
    // switch inside the row.
    for (QWidget* row : m_rows)
        row->setStyleSheet(QStringLiteral("#alarmRow { border-bottom: 1px solid %1; } #alarmRow:hover { background: %2; }")
                               .arg(p.outLine.name(QColor::HexArgb), p.primaryLight.name(QColor::HexArgb)));
    if (m_card) {
        // Colour and weight have different limits: an item of 3 stars gets the important colour
        // here, but the title turns bold only from 4.
        const bool strong = m_in.dateModel->iStarNum >= 3;
        m_card->setStyleSheet(QStringLiteral("#alarmCard { background: %1; border-radius: 4px; }").arg(p.surfaceLight.name(QColor::HexArgb)));
        m_cardLine->setStyleSheet(QStringLiteral("color: %1;").arg((strong ? p.important : p.onSurfaceLow).name(QColor::HexArgb)));
        m_cardTitle->setStyleSheet(QStringLiteral("color: %1;").arg((strong ? p.important : p.onSurface).name(QColor::HexArgb)));
    }
}

// Switching on row 2 sends tag 3 to the manager; switching any row off sends 0, which removes the
// reminder.
void CalendarAlarmPanel::flip(int row, bool on)
{
    if (m_done || row < 0 || row >= m_offered.size())
        return;
    // Set before anything is called, so a further switch change set off by the calls below is
    // ignored.
    m_done = true;
    // The offered options are a leading run of the table, so the row's place is its tag.
    CalendarClockManager::_getInstance().changeWarring(m_in.iId, m_in.iPubTime, m_in.strMsg, on ? row + 1 : 0, m_in.strKey,
                                                       m_in.kind);
    // Called once the manager has taken the change, with the lead in seconds, or 0 when the
    // reminder was switched off.
    if (m_in.onChanged)
        m_in.onChanged(on ? m_offered[row].seconds : 0);
    emit closeRequested();
    // The panel may sit several levels inside the popup, so the whole parent chain is searched.
    // Outside a popup only the signal asks for closing.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* popup = qobject_cast<CommonPopupPanel*>(w)) {
            popup->hidePanel();
            break;
        }
}

} // namespace app
