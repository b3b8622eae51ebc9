/*
 * Provides the rows, value boxes and popups from which the indicator settings dialogs are
 * assembled. A dialog adds rows to its column, and the value controls register callbacks that read
 * the current values again through getters; finishContent then closes the column, fixes its height
 * and runs those callbacks. A tap on an OptionBox opens a ColorGrid or OptionList in a popup, and
 * the pick returns through choose to the setter. A change there, a step in a NumberBox or a
 * flipped switch ends in redraw, so rows that depend on each other stay in step.
 */
#include "app/indicators/dialogkit.h"

#include "app/account/accounthttp.h"
#include "app/account/openwebviewmag.h"
#include "app/chart/chartcontrolkit.h"
#include "app/chart/head/chartswitch.h"
#include "candlegraph/enum/chartenums.h"
#include "uikit/controls/kitbutton.h"
#include "uikit/controls/stepperfield.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/popup.h"
#include "uikit/widgets/popuppanel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app::indicators {

using chart::paintIcon;
using chart::uiFont;

namespace {

// A cover over part of a control: the surface colour at an opacity; it takes the taps
// meant for what it covers.
class DialogKitMask : public QWidget {
public:
    // The opacity sets how faded the covered part looks: NumberBox uses 0.8 over a step button at
    // its limit and 0.5 over the whole box when input is off.
    DialogKitMask(double opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Read at paint time, so the cover takes the current skin's surface colour whenever it
        // repaints.
        QColor c = SkinMgr::surface();
        c.setAlphaF(float(m_opacity));
        p.fillRect(rect(), c);
    }
    // Accepting the press keeps it from passing on to the parent widget and makes the mask the
    // receiver of the matching release.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    double m_opacity;
};

// The look of the popups: the surface with a soft shadow.
void dialogKitShadow(QWidget* w)
{
    // The widget takes ownership of the effect, and it can hold only one, so setting another would
    // delete this shadow.
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 0);
    // An alpha of 26 out of 255 is about a tenth, which gives a faint shadow; with a zero offset
    // it spreads evenly on all four sides.
    shadow->setColor(QColor(0, 0, 0, 26));
    w->setGraphicsEffect(shadow);
}

void dialogKitPaintSurface(QPainter& p, const QRectF& r)
{
    QPainterPath box;
    box.addRoundedRect(r, 2, 2);
    p.fillPath(box, SkinMgr::surface());
}

// Walks up from a widget inside the popup to the nearest enclosing Popup and removes it; without
// such an ancestor nothing happens.
void dialogKitClosePopup(QWidget* inside)
{
    for (QWidget* w = inside; w; w = w->parentWidget())
        if (auto* popup = qobject_cast<Popup*>(w)) {
            popup->takeOut();
            // Deletion is deferred because this runs inside a mouse handler of a widget that the
            // popup contains; deleting at once would destroy the object whose method is still
            // running.
            popup->deleteLater();
            return;
        }
}

// Uses fromRgba because the QColor constructor that takes a QRgb ignores the alpha byte.
QColor argbColor(quint32 argb) { return QColor::fromRgba(argb); }

} // namespace

// The position in this list is the cell index used throughout ColorGrid, for drawing as well as
// for picking, so its order decides where each colour appears.
const std::vector<quint32>& paletteColors()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<quint32> colors = [] {
        std::vector<quint32> out;
        for (const candlegraph::KLineColorEnum c : candlegraph::kLineColorValues())
            out.push_back(candlegraph::colorArgb(c));
        return out;
    }();
    return colors;
}

// Cuts the fraction off before comparing, so 2.9 reads as 中. Any whole part other than 2 or 3,
// such as 0 or 4, falls back to 细.
QString lineWidthText(double lineSize)
{
    const auto whole = qint64(std::trunc(lineSize));
    if (whole == 3)
        return QStringLiteral("粗");
    if (whole == 2)
        return QStringLiteral("中");
    return QStringLiteral("细");
}

// Only 1 and 2 have names of their own; 0 and every other stored value read as 全部.
QString structureOptionText(qint64 option)
{
    if (option == 1)
        return QStringLiteral("BOS");
    if (option == 2)
        return QStringLiteral("CH");
    return QStringLiteral("全部");
}

// Takes a path, not a full address: the web host is put in front here. The finished address is
// passed for both arguments of the call.
void openServicePage(const QString& path)
{
    const QString url = AccountHosts::url(AccountHost::Web, path);
    OpenWebViewMag::instance().launchQuvioWebView(url, url);
}

// ---- NumberBox

NumberBox::NumberBox(IndicatorConfigDialog* dialog, Options options, QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_o(std::move(options))
{
    setFixedSize(m_o.width, 45);
    StepperFieldStyle style;
    style.width = m_o.width;
    style.height = 45;
    style.fontPx = 15;
    style.buttonSize = QSize(50, 45);
    style.frame = boxlooks::stepperFrame;
    // The field starts from the getter's value, so the getter must be set and the record behind it
    // ready before the box is made.
    m_field = new StepperField(StepperField::Rules::of(m_o.rules), style, m_o.get(), this);
    m_field->move(0, 0);
    connect(m_field, &StepperField::changed, this, &NumberBox::onChanged);
    // The masks are created after the field, so they lie above it and catch the taps meant for its
    // buttons.
    m_minusMask = new DialogKitMask(0.8, this);
    m_plusMask = new DialogKitMask(0.8, this);
    m_offMask = new DialogKitMask(0.5, this);
    m_offMask->hide();
    // Needs the field and all three masks to exist, so it comes last.
    updateMasks();
}

// The strips at both ends are 50 wide to match the button size given to the field, so change the
// two together.
void NumberBox::resizeEvent(QResizeEvent*)
{
    m_minusMask->setGeometry(0, 0, 50, height());
    m_plusMask->setGeometry(width() - 50, 0, 50, height());
    m_offMask->setGeometry(rect());
}

QString NumberBox::text() const { return m_field->text(); }
// Asks isHidden and not isVisible, because isVisible is false for every child until the dialog
// itself is on screen. A box with input off counts as masked on both sides.
bool NumberBox::minusMasked() const { return !m_minusMask->isHidden() || !m_inputEnabled; }
bool NumberBox::plusMasked() const { return !m_plusMask->isHidden() || !m_inputEnabled; }

// Each button is covered exactly when the rules forbid a further step from the field's value, so
// at the lower limit only the minus side is masked, unless the range leaves no step either way.
void NumberBox::updateMasks()
{
    const double v = m_field->value();
    m_minusMask->setVisible(!m_o.rules.canDecrease(v));
    m_plusMask->setVisible(!m_o.rules.canIncrease(v));
    m_minusMask->raise();
    m_plusMask->raise();
    // Raised last so that the mask for the whole box stays above the two button masks.
    m_offMask->raise();
}

void NumberBox::setInputEnabled(bool enabled)
{
    m_inputEnabled = enabled;
    m_offMask->setVisible(!enabled);
    // The mask stops only the mouse; read-only and the focus policy are needed to keep the
    // keyboard out as well.
    m_field->lineEdit()->setReadOnly(!enabled);
    m_field->lineEdit()->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    m_offMask->raise();
}

// Runs on every redraw of the dialog: it shows the record's value again, then recomputes the
// masks, which depend on the field's new value.
void NumberBox::refresh()
{
    m_field->showValue(m_o.get());
    updateMasks();
}

// Handles steps and typing alike. The order matters: the new value goes to the setter before
// redraw, because redraw reads all rows back through their getters and would otherwise bring back
// the old one.
void NumberBox::onChanged(double value)
{
    // Read once at the start, so the later decision to redraw does not depend on what the calls in
    // between do to the field.
    const bool stepped = m_field->isStepping();
    if (stepped)
        m_field->setValue(value);
    if (m_o.set)
        m_o.set(value);
    updateMasks();
    // Typing redraws only on request, because a redraw also refreshes this box and writes the
    // stored value into the field while the user is still editing.
    if ((stepped || m_o.redrawAfterTyping) && m_dialog)
        m_dialog->redraw();
}

// Emits the button's own signal, so a call from code takes the same path as a click; the check
// stands in for the mask that would have caught the click.
void NumberBox::tapMinus()
{
    if (!minusMasked())
        emit m_field->minusButton()->tapped();
}

void NumberBox::tapPlus()
{
    if (!plusMasked())
        emit m_field->plusButton()->tapped();
}

void NumberBox::type(const QString& text)
{
    // The check is needed because read-only stops only user input; QLineEdit still accepts insert
    // calls from code.
    if (!m_inputEnabled)
        return;
    QLineEdit* edit = m_field->lineEdit();
    // As a user does it: select what is there and type over it, one key at a time; an empty
    // text is the selection deleted.
    edit->selectAll();
    if (text.isEmpty()) {
        edit->del();
        return;
    }
    for (const QChar c : text)
        edit->insert(QString(c));
}

// ---- OptionList

OptionList::OptionList(QStringList choices, int width, bool sampleBars, std::function<void(int)> pick, QWidget* parent)
    : QWidget(parent), m_choices(std::move(choices)), m_sampleBars(sampleBars), m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("optionList"));
    // Each row is 45 high, so three choices make a list of 135. Painting and hit testing use the
    // same 45 and must change with it.
    setFixedSize(width, 45 * int(m_choices.size()));
    setCursor(Qt::PointingHandCursor);
    dialogKitShadow(this);
}

void OptionList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    dialogKitPaintSurface(p, QRectF(rect()));
    for (int i = 0; i < m_choices.size(); ++i) {
        const QRect row(0, i * 45, width(), 45);
        p.setFont(uiFont(15));
        if (m_sampleBars) {
            p.setPen(SkinMgr::onSurfaceLow());
            p.drawText(row.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, m_choices[i]);
            // The sample bar is one pixel thicker than the width it stands for: row 0 means width
            // 1 and draws 2, and row 2 means width 3 and draws 4. OptionBox draws its closed state
            // the same way.
            const int w = i + 1;
            p.fillRect(QRectF(row.right() - 12 - 20, row.center().y() - (w + 1) / 2.0, 20, w + 1), SkinMgr::onSurface());
        } else {
            p.setPen(SkinMgr::onSurface());
            p.drawText(row, Qt::AlignCenter, m_choices[i]);
        }
        // No line follows the last row, so the list ends at its rounded edge.
        if (i + 1 < m_choices.size())
            p.fillRect(QRectF(0, row.bottom() + 0.5, width(), 0.5), m_sampleBars ? SkinMgr::outLine() : SkinMgr::surfaceLight());
    }
}

void OptionList::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Picks on release, so the row under the pointer at that moment counts, not the one pressed. For
// example, y = 100 gives 100 / 45 = row 2.
void OptionList::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    const int index = int(e->position().y()) / 45;
    // Needed because the division rounds toward zero: a release slightly above the list, at y =
    // -10, would otherwise count as row 0.
    if (rect().contains(e->position().toPoint()))
        tapRow(index);
}

void OptionList::tapRow(int index)
{
    if (index < 0 || index >= m_choices.size())
        return;
    // Copied first because closing the popup gives up this list; the local copy stays usable
    // whatever becomes of the widget while the callback runs.
    auto pick = m_pick;
    dialogKitClosePopup(this);
    if (pick)
        pick(index);
}

// ---- ColorGrid

ColorGrid::ColorGrid(quint32 current, bool swatches, std::function<void(quint32)> pick, QWidget* parent)
    : QWidget(parent), m_current(current), m_swatches(swatches), m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("colorGrid"));
    // Two rows of five: 198 x 72 with 12 around.
    setFixedSize(198 + 24, 72 + 24);
    setCursor(Qt::PointingHandCursor);
    dialogKitShadow(this);
}

// Cells are 30 wide and 12 apart, which gives the step of 42. Index 7 is column 2 of row 1, so it
// starts at x = 12 + 84 = 96 and y = 12 + 42 = 54. The fixed size has room for ten cells.
QRect ColorGrid::cellRect(int index) const { return {12 + (index % 5) * 42, 12 + (index / 5) * 42, 30, 30}; }

// Compares the full value including alpha and returns the first match. A current colour outside
// the palette gives -1, so no cell is marked.
int ColorGrid::ringedCell() const
{
    const auto& colors = paletteColors();
    for (int i = 0; i < int(colors.size()); ++i)
        if (colors[std::size_t(i)] == m_current)
            return i;
    return -1;
}

void ColorGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    dialogKitPaintSurface(p, QRectF(rect()));
    const auto& colors = paletteColors();
    const int ringed = ringedCell();
    for (int i = 0; i < int(colors.size()); ++i) {
        const QRectF cell(cellRect(i));
        const QColor c = argbColor(colors[std::size_t(i)]);
        if (m_swatches) {
            // In swatch mode the current colour is marked by its shape: a tinted 16 pixel icon in
            // place of the 30 pixel disc.
            if (i == ringed)
                paintIcon(p, QStringLiteral("assets/image/ic_market_chart_color_preview.png"),
                          QRectF(cell.center().x() - 8, cell.center().y() - 8, 16, 16), c);
            else {
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                p.drawEllipse(cell);
            }
            continue;
        }
        const bool on = i == ringed;
        const double w = on ? 2 : 0.5;
        p.setPen(QPen(on ? SkinMgr::zvip() : SkinMgr::outLine(), w));
        p.setBrush(Qt::NoBrush);
        // A pen is drawn centred on its path, so the ellipse is pulled in by half the pen width to
        // keep the ring inside its cell.
        p.drawEllipse(cell.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(cell.center().x() - 10, cell.center().y() - 10, 20, 20));
    }
}

void ColorGrid::mousePressEvent(QMouseEvent* e) { e->accept(); }

// A release in the 12 pixel gaps or in the margin matches no cell, and the grid stays open.
void ColorGrid::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    for (int i = 0; i < int(paletteColors().size()); ++i)
        if (cellRect(i).contains(e->position().toPoint())) {
            tapCell(i);
            return;
        }
}

void ColorGrid::tapCell(int index)
{
    const auto& colors = paletteColors();
    if (index < 0 || index >= int(colors.size()))
        return;
    // Same order as in OptionList: copy the callback, close the popup, then report, so the popup
    // is gone before the dialog redraws.
    auto pick = m_pick;
    dialogKitClosePopup(this);
    if (pick)
        pick(colors[std::size_t(index)]);
}

// ---- OptionBox

OptionBox::OptionBox(IndicatorConfigDialog* dialog, Options options, QWidget* parent)
    : HoverWidget(parent), m_dialog(dialog), m_o(std::move(options))
{
    setFixedSize(m_o.width, 45);
    takeTaps([this] { open(); });
}

// Text is derived from the getter on each call. The plain colour kind has none, since its disc
// alone shows the value.
QString OptionBox::shownText() const
{
    switch (m_o.kind) {
    case Kind::lineWidth: return QStringLiteral("宽度 ") + lineWidthText(m_o.get());
    case Kind::swatchColor: return QStringLiteral("颜色");
    case Kind::color: return {};
    case Kind::choice: {
        // A stored index without a choice shows an empty box.
        const double v = m_o.get();
        const auto i = qint64(v);
        return i >= 0 && i < m_o.choices.size() ? m_o.choices[int(i)] : QString();
    }
    }
    return {};
}

void OptionBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 2, 2);
    p.setPen(QPen(SkinMgr::outLine(), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(box);
    const QRect inner = rect().adjusted(12, 0, -12, 0);
    const QString arrow = SkinMgr::isDark() ? QStringLiteral("assets/dark/dark_arrow.svg")
                                            : QStringLiteral("assets/svg/svg_down_arrow01.svg");
    switch (m_o.kind) {
    case Kind::lineWidth: {
        p.setFont(uiFont(15));
        p.setPen(SkinMgr::onSurface());
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, shownText());
        const double w = double(qint64(std::trunc(m_o.get())));
        // Widths below 1 still get a bar of 2 pixels, which agrees with lineWidthText calling them
        // 细.
        const double h = std::max(1.0, w) + 1;
        p.fillRect(QRectF(inner.right() - 20, height() / 2.0 - h / 2, 20, h), SkinMgr::onSurface());
        break;
    }
    case Kind::color:
        p.setPen(Qt::NoPen);
        p.setBrush(argbColor(shownColor()));
        p.drawEllipse(QRectF(inner.left(), (height() - 22) / 2.0, 22, 22));
        paintIcon(p, arrow, QRectF(inner.right() - 16, (height() - 16) / 2.0, 16, 16));
        break;
    case Kind::swatchColor:
        p.setFont(uiFont(15));
        p.setPen(SkinMgr::onSurface());
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, shownText());
        paintIcon(p, QStringLiteral("assets/image/ic_market_chart_color_preview.png"),
                  QRectF(inner.right() - 16, (height() - 16) / 2.0, 16, 16), argbColor(shownColor()));
        break;
    case Kind::choice:
        p.setFont(uiFont(15));
        p.setPen(SkinMgr::onSurface());
        p.drawText(inner.adjusted(0, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, shownText());
        paintIcon(p, arrow, QRectF(inner.right() - 16, (height() - 16) / 2.0, 16, 16));
        break;
    }
}

// Builds the content for the box's kind, shows it as a popup and returns it, or null when the
// popup could not be shown.
QWidget* OptionBox::open()
{
    // The popup's callbacks hold a guarded pointer, so a pick that arrives after the box is
    // destroyed is dropped.
    QPointer<OptionBox> self(this);
    QWidget* content = nullptr;
    double offsetX = 0;
    if (m_o.kind == Kind::color || m_o.kind == Kind::swatchColor) {
        content = new ColorGrid(shownColor(), m_o.kind == Kind::swatchColor, [self](quint32 c) {
            // Every option value travels as a double. A 32-bit colour fits exactly, since a double
            // holds integers up to 2^53 without loss.
            if (self)
                self->choose(double(c));
        });
        offsetX = -50;
    } else {
        const bool widths = m_o.kind == Kind::lineWidth;
        const QStringList choices = widths ? QStringList{QStringLiteral("宽度 细"), QStringLiteral("宽度 中"),
                                                         QStringLiteral("宽度 粗")}
                                           : m_o.choices;
        // For widths the row index is shifted by one, so the third row stores 3, which
        // lineWidthText reads as 粗; other choices store the index itself.
        content = new OptionList(choices, m_o.popupWidth, widths, [self, widths](int index) {
            if (self)
                self->choose(widths ? double(index + 1) : double(index));
        });
    }
    // Below the box and 5 away; a box narrower than its list keeps the list's left edge.
    const PopPosition where = content->width() > width() ? PopPosition::bottomAlignLeft : PopPosition::bottom;
    // Kept inside the window, so a box at a narrow window's right edge does not cut its grid.
    if (QWidget* host = window()) {
        // Works out where the content's left edge will fall in window coordinates, including half
        // the width difference when it is centred under the box.
        const int left = mapTo(host, QPoint(0, 0)).x() + int(offsetX) +
                         (where == PopPosition::bottom ? (width() - content->width()) / 2 : 0);
        // Leaves 4 pixels free at the right. With a 360 wide window, a narrow box at x = 300 and
        // the 222 wide grid, left is 250 and the overflow is 250 + 222 - 356 = 116, so the offset
        // goes from -50 to -166 and the grid ends at 356.
        const int overflow = left + content->width() - (host->width() - 4);
        if (overflow > 0)
            offsetX -= overflow;
    }
    // On failure the content, which was created without a parent, still belongs to this method and
    // must be deleted here.
    if (!Popup::show(content, this, where, 5, offsetX)) {
        delete content;
        return nullptr;
    }
    m_popup = content;
    return content;
}

// Stores first and redraws second, because the other rows read the record during redraw. The final
// update repaints this box even when it has no dialog.
void OptionBox::choose(double value)
{
    if (m_o.set)
        m_o.set(value);
    if (m_dialog)
        m_dialog->redraw();
    update();
}

// ---- IndicatorConfigDialog

IndicatorConfigDialog::IndicatorConfigDialog(const QString& objectName, ConfirmLook look, QWidget* parent,
                                             bool fixedButtons)
    : QWidget(parent), m_look(look)
{
    setObjectName(objectName);
    setFixedWidth(360);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the width of the view, so rows are laid out to the dialog's fixed width
    // and never need sideways scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel and drag scroll it; a bar would take the rows' width (a 248 column beside a label).
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(m_scroll);
    m_content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(kInset, 0, kInset, 0);
    m_column->setSpacing(0);
    m_scroll->setWidget(m_content);
    // The scroll area fills its widget by default; the panel's own surface shows through.
    m_content->setAutoFillBackground(false);
    col->addWidget(m_scroll);

    // The buttons sit in the outer column, outside the scroll area, so they stay in view however
    // long the content is.
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    const double hover = fixedButtons ? 1.0 : 0.8;
    QPointer<IndicatorConfigDialog> self(this);
    m_reset = new chart::ChartTextButton(
        QStringLiteral("重置"),
        [hover] { return chart::ChartTextButton::Look{SkinMgr::primaryLight(), SkinMgr::primary(), uiFont(14), 2, hover}; },
        [self] {
            if (self)
                self->tapReset();
        },
        buttons);
    m_confirm = new chart::ChartTextButton(
        QStringLiteral("确定"),
        [look, hover] {
            // The confirm look changes only the colours of the button; what the tap does stays the
            // same.
            const bool vip = look == ConfirmLook::highlighted;
            return chart::ChartTextButton::Look{vip ? SkinMgr::zvip() : SkinMgr::primary(),
                                                vip ? SkinMgr::onzvip() : SkinMgr::onPrimary(), uiFont(16), 2, hover};
        },
        [self] {
            if (self)
                self->tapConfirm();
        },
        buttons);
    m_reset->setObjectName(QStringLiteral("dialogReset"));
    m_confirm->setObjectName(QStringLiteral("dialogConfirm"));
    m_reset->setFixedHeight(50);
    m_confirm->setFixedHeight(50);
    row->addWidget(m_reset, 1);
    row->addWidget(m_confirm, 1);
    col->addWidget(buttons);
}

// To be called once all rows are added: the stretch has to be the last item, the height is
// measured from the finished column, and redraw reaches only callbacks already registered.
void IndicatorConfigDialog::finishContent()
{
    m_column->addStretch(1);
    fitContent();
    redraw();
}

// Short content gets exactly the height it needs; anything above kMaxContentHeight is capped and
// scrolls.
void IndicatorConfigDialog::fitContent()
{
    m_content->adjustSize();
    const int full = m_column->sizeHint().height();
    m_scroll->setFixedHeight(std::min(full, kMaxContentHeight));
}

// Runs every registered callback whichever value changed, so a row whose state depends on another
// needs no link to it.
void IndicatorConfigDialog::redraw()
{
    for (const auto& refresh : m_refresh)
        refresh();
}

// The rows do not notice the changed values by themselves, hence the redraw. Nothing is handed
// back here, so a reset takes effect outside only after a confirm.
void IndicatorConfigDialog::tapReset()
{
    resetModify();
    redraw();
}

void IndicatorConfigDialog::tapConfirm()
{
    // Handing back runs the owner's code, which may destroy this dialog; without the guard the
    // parent walk below would read a dead object.
    QPointer<IndicatorConfigDialog> self(this);
    handBack();
    if (!self)
        return;
    // Hides only the nearest enclosing panel. A dialog placed outside such a panel hands back its
    // record and stays open.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* panel = qobject_cast<CommonPopupPanel*>(w)) {
            panel->hidePanel();
            return;
        }
}

void IndicatorConfigDialog::tapIntroLink()
{
    if (!m_introPage.isEmpty())
        openServicePage(m_introPage);
}

// The search is recursive, so it also finds boxes nested in label rows and line rows.
QList<NumberBox*> IndicatorConfigDialog::numberBoxes() const { return m_content->findChildren<NumberBox*>(); }
QList<OptionBox*> IndicatorConfigDialog::optionBoxes() const { return m_content->findChildren<OptionBox*>(); }
QList<chart::QuvioSwitch*> IndicatorConfigDialog::switches() const
{
    return m_content->findChildren<chart::QuvioSwitch*>();
}

void IndicatorConfigDialog::addGap(int height) { m_column->addSpacing(height); }

void IndicatorConfigDialog::addToColumn(QWidget* row)
{
    row->setParent(m_content);
    m_column->addWidget(row);
}

void IndicatorConfigDialog::addSectionHeader(const QString& title, const QString& hint)
{
    auto* w = new QWidget(m_content);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* t = new QLabel(title, w);
    t->setFont(uiFont(16, 700));
    row->addWidget(t, 0, Qt::AlignLeft | Qt::AlignBottom);
    QLabel* h = nullptr;
    if (!hint.isEmpty()) {
        h = new QLabel(hint, w);
        h->setFont(uiFont(14));
        row->addWidget(h, 0, Qt::AlignLeft | Qt::AlignBottom);
    }
    row->addStretch(1);
    // The callback keeps raw pointers to the labels, which is sound because both are children of
    // w, the widget that the callback is registered with.
    SkinMgr::follow(w, [t, h] {
        QPalette pt = t->palette();
        pt.setColor(QPalette::WindowText, SkinMgr::onSurface());
        t->setPalette(pt);
        if (h) {
            QPalette ph = h->palette();
            ph.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
            h->setPalette(ph);
        }
    });
    m_column->addWidget(w);
}

void IndicatorConfigDialog::addHint(const QString& hint)
{
    auto* h = new QLabel(hint, m_content);
    h->setFont(uiFont(14));
    SkinMgr::follow(h, [h] {
        QPalette ph = h->palette();
        ph.setColor(QPalette::WindowText, SkinMgr::onSurfaceLow());
        h->setPalette(ph);
    });
    m_column->addWidget(h);
}

namespace {
class DialogKitLine : public QWidget {
public:
    DialogKitLine(int height, bool surface, QWidget* parent) : QWidget(parent), m_surface(surface)
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_surface)
            p.fillRect(rect(), SkinMgr::surfaceLight());
        else
            p.fillRect(QRectF(0, 0, width(), 0.5), SkinMgr::outLine());
    }

private:
    bool m_surface;
};
} // namespace

void IndicatorConfigDialog::addDivider(int above, int below)
{
    // A zero leaves the spacing item out, so the divider touches its neighbour on that side.
    if (above)
        m_column->addSpacing(above);
    m_column->addWidget(new DialogKitLine(1, false, m_content));
    if (below)
        m_column->addSpacing(below);
}

void IndicatorConfigDialog::addBand(int height)
{
    // The band reaches across the whole dialog, past the content's inset.
    auto* band = new DialogKitLine(height, true, m_content);
    band->setObjectName(QStringLiteral("dialogBand"));
    m_column->addWidget(band);
}

// A dialog holds one intro: a second call would replace the stored label and page, and both links
// would then open the later page.
void IndicatorConfigDialog::addIntro(const QString& text, const QString& page)
{
    m_column->addSpacing(16);
    auto* heading = new QLabel(QStringLiteral("简介"), m_content);
    heading->setFont(uiFont(16, 600));
    m_column->addWidget(heading);
    m_column->addSpacing(6);
    m_intro = new QLabel(m_content);
    m_intro->setObjectName(QStringLiteral("dialogIntro"));
    m_intro->setFont(uiFont(15));
    m_intro->setWordWrap(true);
    m_intro->setTextFormat(Qt::RichText);
    // Fixed before the text is set, because the height of wrapped text is computed from this
    // width.
    m_intro->setFixedWidth(kContentWidth);
    m_introPage = page;
    QLabel* intro = m_intro;
    SkinMgr::follow(m_intro, [heading, intro, text, page] {
        for (QLabel* l : {heading, intro}) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
            l->setPalette(pal);
        }
        // Escaping comes before the line breaks are inserted; in the other order the br tags would
        // be escaped too and show up as text.
        QString html = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // The link colour is part of the HTML, so the whole text is built again in this callback.
        // The href is only a marker; the real target is m_introPage.
        if (!page.isEmpty())
            html += QStringLiteral("<a href=\"intro\" style=\"color:%1; text-decoration:none\">查看使用方法&gt;&gt;</a>")
                        .arg(SkinMgr::zvip().name());
        intro->setText(html);
        // A rich text label in a column may get too little height for its wrapped lines, so the
        // height is pinned, and fitContent can count on it.
        intro->setFixedHeight(intro->heightForWidth(intro->width()));
    });
    QPointer<IndicatorConfigDialog> self(this);
    connect(m_intro, &QLabel::linkActivated, this, [self](const QString&) {
        if (self)
            self->tapIntroLink();
    });
    m_column->addWidget(m_intro);
    m_column->addSpacing(16);
}

// Takes over the control: it gets the row as its parent, so controls made without one are owned
// from here on.
void IndicatorConfigDialog::addLabelRow(const QString& label, QWidget* control, int height, int labelPx)
{
    auto* w = new QWidget(m_content);
    w->setFixedHeight(height);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* l = new QLabel(label, w);
    l->setFont(uiFont(labelPx));
    // A long label ("PinBar前一根K线") wraps beside its control instead of widening the row.
    l->setWordWrap(true);
    SkinMgr::follow(l, [l] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinMgr::onSurface());
        l->setPalette(pal);
    });
    // The label takes all spare width, which pushes the control to the right edge.
    row->addWidget(l, 1, Qt::AlignVCenter);
    control->setParent(w);
    row->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    m_column->addWidget(w);
}

NumberBox* IndicatorConfigDialog::makeNumberBox(NumberBox::Options options, QWidget* parent)
{
    auto* box = new NumberBox(this, std::move(options), parent);
    // The callback holds a plain pointer, so a box must not be deleted while its dialog can still
    // redraw.
    onRedraw([box] { box->refresh(); });
    return box;
}

NumberBox* IndicatorConfigDialog::addNumberRow(const QString& label, NumberBox::Options options)
{
    NumberBox* box = makeNumberBox(std::move(options), nullptr);
    addLabelRow(label, box);
    return box;
}

OptionBox* IndicatorConfigDialog::makeWidthChoice(std::function<double()> get, std::function<void(double)> set,
                                                  QWidget* parent)
{
    OptionBox::Options o;
    o.kind = OptionBox::Kind::lineWidth;
    o.get = std::move(get);
    o.set = std::move(set);
    auto* box = new OptionBox(this, std::move(o), parent);
    // A repaint is enough here, since an OptionBox reads its value through the getter each time it
    // paints.
    onRedraw([box] { box->update(); });
    return box;
}

OptionBox* IndicatorConfigDialog::makeColorPicker(std::function<quint32()> get, std::function<void(quint32)> set,
                                                  QWidget* parent, bool swatch)
{
    OptionBox::Options o;
    o.kind = swatch ? OptionBox::Kind::swatchColor : OptionBox::Kind::color;
    // Wraps the colour getter and setter in doubles because OptionBox has one value type for all
    // kinds; the conversion is exact in both directions.
    o.get = [get = std::move(get)] { return double(get()); };
    o.set = [set = std::move(set)](double v) { set(quint32(v)); };
    auto* box = new OptionBox(this, std::move(o), parent);
    onRedraw([box] { box->update(); });
    return box;
}

OptionBox* IndicatorConfigDialog::addColorRow(const QString& label, std::function<quint32()> get,
                                              std::function<void(quint32)> set)
{
    OptionBox* box = makeColorPicker(std::move(get), std::move(set), nullptr);
    addLabelRow(label, box);
    return box;
}

chart::QuvioSwitch* IndicatorConfigDialog::addSwitchRow(const QString& label, std::function<bool()> get,
                                                        std::function<void(bool)> set)
{
    QPointer<IndicatorConfigDialog> self(this);
    // The guard covers only the redraw; the setter runs either way, so what it captures must
    // outlive the switch.
    auto* sw = new chart::QuvioSwitch(get(), [self, set](bool on) {
        if (set)
            set(on);
        if (self)
            self->redraw();
    });
    sw->setFixedSize(44, 24);
    onRedraw([sw, get] {
        // Compared first, so a redraw leaves switches alone that already show the right state,
        // including the one whose tap started it.
        if (sw->isChecked() != get())
            sw->setChecked(get());
    });
    addLabelRow(label, sw, 60, 16);
    return sw;
}

OptionBox* IndicatorConfigDialog::addChoiceRow(const QString& label, QStringList choices, std::function<qint64()> get,
                                               std::function<void(qint64)> set)
{
    OptionBox::Options o;
    o.kind = OptionBox::Kind::choice;
    o.width = 248;
    o.choices = std::move(choices);
    // The stored value is the index into the choices, so reordering the list changes what existing
    // records mean.
    o.get = [get = std::move(get)] { return double(get()); };
    o.set = [set = std::move(set)](double v) { set(qint64(v)); };
    auto* box = new OptionBox(this, std::move(o), nullptr);
    onRedraw([box] { box->update(); });
    addLabelRow(label, box);
    return box;
}

void IndicatorConfigDialog::addLineRow(const QString& label, NumberBox::Options number, std::function<double()> getWidth,
                                       std::function<void(double)> setWidth, std::function<quint32()> getColor,
                                       std::function<void(quint32)> setColor)
{
    // Starts under the content widget and moves into the label row at the end, where addLabelRow
    // sets the new parent.
    auto* right = new QWidget(m_content);
    right->setFixedWidth(248);
    auto* col = new QVBoxLayout(right);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(makeNumberBox(std::move(number), right));
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(makeWidthChoice(std::move(getWidth), std::move(setWidth), right));
    pair->addWidget(makeColorPicker(std::move(getColor), std::move(setColor), right));
    pair->addStretch(1);
    col->addLayout(pair);
    // Two controls of 45 with a gap of 8 between them make 98, the exact height of the right-hand
    // column.
    addLabelRow(label, right, 45 * 2 + 8);
}

void IndicatorConfigDialog::addWidthColorRow(const QString& label, std::function<double()> getWidth,
                                             std::function<void(double)> setWidth, std::function<quint32()> getColor,
                                             std::function<void(quint32)> setColor, bool swatchColor)
{
    auto* right = new QWidget(m_content);
    auto* pair = new QHBoxLayout(right);
    pair->setSpacing(8);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(makeWidthChoice(std::move(getWidth), std::move(setWidth), right));
    pair->addWidget(makeColorPicker(std::move(getColor), std::move(setColor), right, swatchColor));
    // The same 248 as in addLineRow and addChoiceRow, so the controls of mixed rows share one left
    // edge.
    right->setFixedWidth(248);
    addLabelRow(label, right);
}

} // namespace app::indicators
