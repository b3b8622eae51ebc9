/*
 * Runs the phone row: the country box, the number field and the arrow that opens the list of
 * earlier numbers. The history list and the country picker each live in a PanelOverlay tracked by
 * a QPointer, so a deleted entry reads as null. Changes to the code, the history or the open state
 * go into members first, and relayoutRow() then brings the row in line with them. History edits go
 * through PhoneHistory, and its returned list replaces the one held here.
 */
#include "uikit/controls/phoneinputfield.h"

#include "uikit/controls/controlrules.h"
#include "uikit/controls/decimaltextinputformatter.h"
#include "uikit/skinmgr.h"
#include "uikit/svgicon.h"
#include "uikit/controls/paneloverlay.h"
#include "uikit/controls/phonehistory.h"
#include "uikit/widgets/card.h"
#include "uikit/widgets/hoverwidgets.h"
#include "corekit/notifycenter.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

// One factory shared by all fields, created on first use, so installing it does not depend on the
// order of static initialisation.
PhoneInputField::PickerFactory& pickerFactory()
{
    static PhoneInputField::PickerFactory f;
    return f;
}

QFont px14(QFont f)
{
    f.setPixelSize(14);
    return f;
}

// A hover surface painted by a function; a tap runs `onTap`.
class PaintedTap : public HoverWidget {
public:
    using Paint = std::function<void(QPainter&, const QRect&, bool hovered)>;
    PaintedTap(Paint paint, std::function<void()> onTap, QWidget* parent)
        : HoverWidget(parent), m_paint(std::move(paint))
    {
        // Taking focus would send FocusOut to the number field, and eventFilter() would then close
        // the history list under the very row being clicked.
        setFocusPolicy(Qt::NoFocus);
        takeTaps(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p, rect(), m_hovered);
    }

private:
    Paint m_paint;
};

} // namespace

void PhoneInputField::setCountryPickerFactory(PickerFactory factory) { pickerFactory() = std::move(factory); }

PhoneInputField::PhoneInputField(QString countryCode, bool historyEnabled, QWidget* parent)
    : QWidget(parent), m_code(std::move(countryCode)), m_showHistoryEnabled(historyEnabled)
{
    // The measuring and painting code derives its fonts from this one, so the box width matches
    // the drawn code.
    setFont(px14(font()));
    m_countryBox = new PaintedTap(
        [this](QPainter& p, const QRect& r, bool hovered) {
            const SkinPalette& k = SkinMgr::palette();
            paintBox(p, QRectF(r), BoxStyle{.fill = hovered ? SkinRole::hoverColor : SkinRole::onInputLow, .radii = allCorners(2)});
            p.setFont(px14(font()));
            p.setPen(k.onSurface);
            // Leaves room for 8 on the left, a gap of 2, the 22 wide arrow and 8 on the right: a
            // box 80 wide has 40 for the text, and a longer code is elided.
            const QRect textRect(8, 0, r.width() - 8 - 2 - 22 - 8, r.height());
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(p.font()).elidedText(m_code, Qt::ElideRight, textRect.width()));
            SvgIcon::paint(p, QStringLiteral(":/assets/svg/svg_down_arrow.svg"),
                           QRectF(r.width() - 8 - 22, (r.height() - 22) / 2.0, 22, 22), k.onSurfaceLow);
        },
        [this] { showCountryCodePicker(); }, this);
    m_countryBox->setFixedHeight(32);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QStringLiteral("请输入手机号"));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_edit->setValidator(new InputFilterValidator({digitsOnlyFilter()}, m_edit));
    m_edit->setFont(px14(m_edit->font()));
    // Lets eventFilter() close the history list when the field loses focus or is pressed.
    m_edit->installEventFilter(this);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, SkinMgr::onSurface());
    pal.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
    m_edit->setPalette(pal);

    m_arrow = new PaintedTap(
        [this](QPainter& p, const QRect& r, bool hovered) {
            if (hovered)
                paintBox(p, QRectF(r), BoxStyle{.fill = SkinRole::hoverColor, .radii = allCorners(2)});
            const QRectF icon((r.width() - 16) / 2.0, (r.height() - 16) / 2.0, 16, 16);
            // Moving the origin to the icon's centre and back makes the half turn happen in place;
            // rotating about the widget's corner would throw the icon out of view.
            p.translate(icon.center());
            if (m_historyShown)
                p.rotate(180); // 3.14 rad
            p.translate(-icon.center());
            SvgIcon::paint(p, SkinMgr::assetPath(QStringLiteral("assets/svg/svg_down_arrow01.svg"), QStringLiteral("assets/dark/dark_arrow.svg")), icon);
        },
        [this] { showPhoneHistory(); }, this);
    m_arrow->setFixedSize(32, 32);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_countryBox);
    row->addWidget(m_edit, 1);
    row->addWidget(m_arrow);
    loadPhoneHistory();
    // loadPhoneHistory() lays out the row only when it finds a list, so the first width and arrow
    // state must also be set here.
    relayoutRow();
    // A sign-in elsewhere stores a number: show it here too.
    addNotify(corekit::NotifyKey::strSavePhoneToHistory, [this](const QVariant&) { loadPhoneHistory(); });
    SkinMgr::follow(this, [this] { update(); });
}

// The history entry's handlers capture this field, so it must not outlive the field. Deleting a
// null pointer does nothing, which covers entries already gone.
PhoneInputField::~PhoneInputField()
{
    delete m_historyEntry.data();
    delete m_pickerEntry.data();
}

int PhoneInputField::countryCodeWidth() const
{
    return phonerules::countryBoxWidth(QFontMetrics(px14(font())).horizontalAdvance(m_code));
}

bool PhoneInputField::isArrowVisible() const { return m_showHistoryEnabled && !m_history.isEmpty(); }

QWidget* PhoneInputField::historyPanel() const { return m_historyEntry ? m_historyEntry->panel() : nullptr; }

// Call this after changing m_code, m_history or m_historyShown; the box width, the arrow's
// visibility and the arrow's direction follow from them.
void PhoneInputField::relayoutRow()
{
    m_countryBox->setFixedWidth(countryCodeWidth());
    m_arrow->setVisible(isArrowVisible());
    // A new code can have the same width as the old one, and setFixedWidth would then cause no
    // repaint.
    m_countryBox->update();
    m_arrow->update();
}

void PhoneInputField::loadPhoneHistory()
{
    // When nothing can be read, the list already held stays in place.
    if (const auto list = PhoneHistory::load()) {
        m_history = *list;
        relayoutRow();
    }
}

// The order matters: the entry must be stored before rebuildHistoryPanel(), which gives up without
// one, and m_historyShown must be set before relayoutRow() repaints the arrow.
void PhoneInputField::showPhoneHistory()
{
    if (m_history.isEmpty())
        return;
    // Drops an entry that is still open, so two lists never stack.
    hidePhoneHistory();
    auto* entry = new PanelOverlay(this);
    m_historyEntry = entry;
    entry->onOutsidePress = [this] { hidePhoneHistory(); };
    m_historyShown = true;
    rebuildHistoryPanel();
    relayoutRow();
}

void PhoneInputField::rebuildHistoryPanel()
{
    if (!m_historyEntry)
        return;
    // On the first build there is no panel yet and the delete does nothing; on later ones the old
    // list goes before setPanel() stores the new one.
    delete m_historyEntry->panel();
    auto* panel = new Card(boxlooks::phoneHistory);
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 26));
    panel->setGraphicsEffect(shadow);
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Together with the same setting on the content, this lets the card's own background show
    // through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const QString& number : std::as_const(m_history)) {
        // The lambdas copy the number, because the rows outlive this loop and m_history may be
        // replaced while they exist.
        auto* rowW = new PaintedTap(
            [this, number](QPainter& p, const QRect& r, bool hovered) {
                const SkinPalette& k = SkinMgr::palette();
                if (hovered)
                    p.fillRect(r, k.hoverColor);
                p.setFont(px14(font()));
                p.setPen(k.onSurface);
                // The 48 kept free on the right hold the 14 margin, the 20 wide delete icon and a
                // gap of 14 before the text.
                p.drawText(r.adjusted(16, 0, -48, 0), Qt::AlignVCenter | Qt::AlignLeft, number);
            },
            [this, number] {
                qDebug().noquote() << QStringLiteral("onTap: ") + number;
                pickHistory(number);
            },
            content);
        // Must agree with the 48 per number in rowsHeight below, or the panel height no longer
        // fits its rows.
        rowW->setFixedHeight(48);
        auto* del = new PaintedTap(
            [](QPainter& p, const QRect& r, bool hovered) {
                // A little darker than the row's own hover fill, so the icon's box stands out on
                // it.
                if (hovered)
                    paintBox(p, QRectF(r), BoxStyle{.fill = SkinMgr::hoverColor().darker(106), .radii = allCorners(2)});
                SvgIcon::paint(p, SkinMgr::assetPath(QStringLiteral("assets/svg/svg_close.svg"), QStringLiteral("assets/dark/dark_close.svg")),
                         QRectF(r).adjusted(2, 2, -2, -2));
            },
            [this, number] {
                qDebug().noquote() << QStringLiteral("删除: ") + number;
                deletePhoneFromHistory(number);
            },
            rowW);
        del->setObjectName(QStringLiteral("delete"));
        del->setFixedSize(20, 20);
        auto* rl = new QHBoxLayout(rowW);
        rl->setContentsMargins(16, 0, 14, 0);
        // The row paints its number itself; the layout only pushes the delete icon to the right
        // edge.
        rl->addStretch(1);
        rl->addWidget(del);
        col->addWidget(rowW);
    }
    scroll->setWidget(content);
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(scroll);
    // Narrow main window (under 800 wide): the list is 360 wide, else 266.
    const bool narrow = window() && window()->width() < 800;
    // The overlay spans the window, so the position is in window coordinates, 62 below the top of
    // this field.
    const QPoint origin = mapTo(window(), QPoint(0, 62));
    const int rowsHeight = int(m_history.size()) * 48;
    // Four rows need 192 and fit whole. Five need 240, so the panel stops at 204 and scrolls, with
    // the top 12 of the fifth row in view.
    const int h = std::min(204, rowsHeight);
    if (rowsHeight <= h)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_historyEntry->setPanel(panel, QRect(origin, QSize(narrow ? 360 : 266, h)));
}

void PhoneInputField::hidePhoneHistory()
{
    // This can run inside a handler of the entry itself, such as an outside press or a tap on a
    // row, so deletion waits for the event loop.
    if (m_historyEntry)
        m_historyEntry->deleteLater();
    // Cleared at once, so that the field treats the list as closed although the entry still exists
    // for a moment.
    m_historyEntry.clear();
    m_historyShown = false;
    relayoutRow();
}

void PhoneInputField::pickHistory(const QString& number)
{
    m_edit->setText(number);
    hidePhoneHistory();
}

void PhoneInputField::deletePhoneFromHistory(const QString& number)
{
    if (number.isEmpty())
        return;
    const auto result = PhoneHistory::remove(number);
    // On failure both m_history and the open list stay as they were; the error only goes to the
    // debug output.
    if (!result.ok()) {
        qDebug().noquote() << QStringLiteral("删除手机号历史记录失败: ") + result.error;
        return;
    }
    m_history = result.list;
    // Removing the last number closes the list, since an empty panel would have no height;
    // otherwise the rows are built again from the new list.
    if (m_history.isEmpty() && m_historyShown)
        hidePhoneHistory();
    else if (m_historyShown)
        rebuildHistoryPanel();
    // Also hides the arrow once no number is left.
    relayoutRow();
}

void PhoneInputField::showCountryCodePicker()
{
    // Without an installed factory a tap on the country box does nothing.
    if (!pickerFactory())
        return;
    // Removes a picker that is still open before another is made.
    delete m_pickerEntry.data();
    auto* entry = new PanelOverlay(this);
    entry->setScrim(QColor(0, 0, 0, 138));
    m_pickerEntry = entry;
    // The picker keeps these callbacks, so they check a guarded pointer instead of relying on the
    // field still being there.
    QPointer<PhoneInputField> self(this);
    QWidget* picker = pickerFactory()(
        m_code,
        [self](const QString& dial, const QString& region) {
            if (self)
                self->chooseCountry(dial, region);
        },
        [self] {
            // Only schedules the deletion; the QPointer turns null by itself once the entry is
            // gone.
            if (self && self->m_pickerEntry)
                self->m_pickerEntry->deleteLater();
        });
    if (!picker)
        return;
    // The size is needed before the picker is shown in order to centre it: 400 wide in an entry of
    // 1000 gives x = 300.
    picker->adjustSize();
    const QSize s = picker->size();
    entry->setPanel(picker, QRect(QPoint((entry->width() - s.width()) / 2, (entry->height() - s.height()) / 2), s));
}

// The code and the row are updated before the signal, so a listener calling selectedCountryCode()
// already gets the new code. The entry goes through deleteLater because this call comes from a
// callback of the picker inside it.
void PhoneInputField::chooseCountry(const QString& dialCode, const QString& regionCode)
{
    m_code = dialCode;
    relayoutRow();
    emit countryCodeChanged(dialCode, regionCode);
    if (m_pickerEntry)
        m_pickerEntry->deleteLater();
    m_pickerEntry.clear();
}

bool PhoneInputField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && m_historyShown) {
        // The event is only observed: it is passed on below, so the field still handles the focus
        // change or the press.
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::MouseButtonPress)
            hidePhoneHistory();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
