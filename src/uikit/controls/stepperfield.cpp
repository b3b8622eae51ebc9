/*
 * Runs a minus / text / plus number box whose behaviour comes from a table of functions built out
 * of a rule struct. A keystroke passes the filters in the line edit's validator and then
 * onTextChanged, which reports the number through changed; a button tap skips the text and reports
 * a step from m_value. The owner answers with setValue or showValue, which bring the text in line.
 * Rewrites made by the box go through replaceText, whose m_updating flag keeps them from being
 * taken for typing, while m_editing keeps setValue from overwriting text the user is working on.
 */
#include "uikit/controls/stepperfield.h"

#include "uikit/controls/kitbutton.h"
#include "uikit/skinmgr.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace app {

StepperField::Rules StepperField::Rules::of(const NumberStepperRules& r)
{
    DecimalTextInputFormatter formatter;
    formatter.decimalRange = r.isInteger ? 0 : 2;
    // A range that starts at 0 takes no minus sign; one with min = -5 does.
    formatter.allowNegative = r.min < 0;
    formatter.min = r.min;
    formatter.max = r.max;
    Rules out;
    // Each lambda captures its own copy of r, because the rules outlive the reference passed in.
    out.format = [r](double v) { return r.formatValue(v); };
    out.parseTyped = [r](const QString& t) { return r.parseTyped(t); };
    out.blur = [r](const QString& t, double v) { return r.validateAndFormat(t, v); };
    out.adjust = [r](double v, bool increase) { return r.adjust(v, increase); };
    // The leading-match filter comes first so that it sees the raw edit.
    out.filters = {leadingMatchFilter(r.leadingPattern()), decimalFilter(formatter)};
    out.hints = r.isInteger ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly;
    return out;
}

StepperField::Rules StepperField::Rules::of(const SmartNumericRules& r)
{
    DecimalTextInputFormatter formatter;
    formatter.decimalRange = 2;
    // Unbounded both ways: its minus button steps below 0, and the box must show what it reports.
    formatter.allowNegative = true;
    Rules out;
    out.format = &SmartNumericRules::formatValue;
    out.parseTyped = &SmartNumericRules::parseTyped;
    out.blur = [r](const QString& t, double v) { return r.formatOnBlur(t, v); };
    out.adjust = [r](double v, bool increase) { return r.adjust(v, increase); };
    out.filters = {decimalFilter(formatter)};
    // With this set, an owner's value that arrives while the box has focus is stored but not
    // shown.
    out.focusIsEditing = true;
    return out;
}

StepperField::Rules StepperField::Rules::of(const IndicatorNumberRules& r)
{
    Rules out;
    out.format = &IndicatorNumberRules::formatValue;
    // Typing does not get here while edit below is set: onTextChanged returns from its edit branch
    // before it would parse.
    out.parseTyped = [r](const QString& t) { return r.edit(t).report; };
    out.blur = [r](const QString& t, double v) { return r.blur(t, v); };
    out.adjust = [r](double v, bool increase) { return r.adjust(v, increase); };
    out.edit = [r](const QString& t) { return r.edit(t); };
    // An edit with a stray key (a sign, a letter) is refused whole, so it cannot cut the number
    // back to nothing; the leading pattern then keeps one point and at most two decimals.
    const InputFilter numberKeysOnly = [](const TextEditValue& previous, const TextEditValue& next) {
        // With 12.5 in the box, pasting 1a2 gives back 12.5, while 12.50 goes on to the next
        // filter. An empty text has nothing to refuse and passes.
        for (const QChar c : next.text)
            if (!c.isDigit() && c != QLatin1Char('.'))
                return previous;
        return next;
    };
    out.filters = {numberKeysOnly, leadingMatchFilter(IndicatorNumberRules::leadingPattern())};
    out.hints = Qt::ImhFormattedNumbersOnly;
    return out;
}

StepperField::StepperField(Rules rules, const StepperFieldStyle& style, double value, QWidget* parent)
    : QWidget(parent), m_rules(std::move(rules)), m_frame(style.frame), m_value(value)
{
    if (style.width)
        setFixedSize(*style.width, style.height);
    else
        setFixedHeight(style.height);
    m_minus = new KitIconButton(QStringLiteral("assets/svg/low_icon.svg"),
                                QStringLiteral("assets/dark/dark_low_icon.svg"), QSize(16, 16), this);
    m_plus = new KitIconButton(QStringLiteral("assets/svg/add_icon.svg"),
                               QStringLiteral("assets/dark/dark_add_icon.svg"), QSize(16, 16), this);
    if (style.buttonSize) {
        m_minus->setFixedSize(*style.buttonSize);
        m_plus->setFixedSize(*style.buttonSize);
    }
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setInputMethodHints(m_rules.hints);
    QFont f = m_edit->font();
    f.setPixelSize(style.fontPx);
    m_edit->setFont(f);
    // The validator is set before the first text so that it knows the text it let through last.
    m_edit->setValidator(new InputFilterValidator(m_rules.filters, m_edit));
    // textChanged is not connected yet, so the starting value is not reported as a change.
    replaceText(m_rules.format(value));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(style.margins);
    row->setSpacing(style.spacing);
    // Without a fixed button size both buttons and the text get stretch 1, a third each; with one,
    // only the text grows.
    const int buttonStretch = style.buttonSize ? 0 : 1;
    const auto addDivider = [&] {
        if (!style.dividers)
            return;
        auto* d = new QWidget(this);
        d->setFixedSize(1, 24);
        // These widgets only hold the place in the row; paintEvent fills their rectangles in the
        // skin's line colour.
        m_dividers.push_back(d);
        row->addWidget(d, 0, Qt::AlignVCenter);
    };
    row->addWidget(m_minus, buttonStretch);
    addDivider();
    row->addWidget(m_edit, 1);
    addDivider();
    row->addWidget(m_plus, buttonStretch);

    connect(m_edit, &QLineEdit::textChanged, this, &StepperField::onTextChanged);
    // Return counts as leaving the box: the lost focus reaches eventFilter, which runs leaveBox.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { m_edit->clearFocus(); });
    m_edit->installEventFilter(this);
    // The buttons work from the owner's value, never from the text.
    connect(m_minus, &KitIconButton::tapped, this, [this] { step(false); });
    connect(m_plus, &KitIconButton::tapped, this, [this] { step(true); });
    setFieldEnabled(true);
    SkinMgr::follow(this, [this] { applySkin(); });
}

QString StepperField::text() const { return m_edit->text(); }

void StepperField::setFieldEnabled(bool enabled)
{
    m_enabled = enabled;
    m_edit->setReadOnly(!enabled);
    // Read-only alone would still let the box take focus, and under focusIsEditing that would
    // begin an edit.
    m_edit->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    m_minus->setActive(enabled);
    m_plus->setActive(enabled);
    applySkin();
}

void StepperField::applySkin()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, m_enabled ? SkinMgr::onSurface() : SkinMgr::onSurfaceLow());
    pal.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(pal);
    update();
}

void StepperField::setValue(double value)
{
    // An equal value leaves the text alone, even where it is written differently, such as a
    // half-typed "5." for 5.
    if (value == m_value)
        return;
    // Stored even when the text has to wait, so that the buttons and leaveBox work from the
    // owner's latest value.
    m_value = value;
    if (m_editing || (m_rules.focusIsEditing && m_edit->hasFocus()))
        return;
    replaceText(m_rules.format(value));
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

void StepperField::showValue(double value)
{
    m_value = value;
    const QString text = m_rules.format(value);
    // Setting the same text again would still move the caret to the end and drop the undo history.
    if (text == m_edit->text())
        return;
    const int caret = m_edit->cursorPosition();
    replaceText(text);
    // Caret 5 in 123.45 becomes 3 when the new text is 100.
    m_edit->setCursorPosition(std::min(caret, int(text.size())));
}

void StepperField::replaceText(const QString& text)
{
    // setText emits textChanged before it returns, so the flag is up exactly while that echo
    // reaches onTextChanged.
    m_updating = true;
    m_edit->setText(text);
    m_updating = false;
}

void StepperField::onTextChanged(const QString& text)
{
    if (m_updating)
        return;
    m_editing = true;
    if (m_rules.edit) {
        const auto shown = m_rules.edit(text);
        // An edit that yields no number stays as typed, and m_value keeps what it had.
        if (!shown.report)
            return;
        if (shown.text != text) {
            const int caret = m_edit->cursorPosition();
            replaceText(shown.text);
            m_edit->setCursorPosition(std::min(caret, int(shown.text.size())));
        }
        // Set before the signal, so the buttons step from the typed number even if the owner does
        // not answer, and an answer with the same number changes nothing.
        m_value = *shown.report;
        emit changed(*shown.report);
        return;
    }
    // Unlike the edit branch, this leaves m_value alone: until the owner hands the number back
    // through setValue, the buttons step from the old one.
    if (const auto v = m_rules.parseTyped(text))
        emit changed(*v);
}

void StepperField::leaveBox()
{
    const auto blur = m_rules.blur(m_edit->text(), m_value);
    // The final text is in place before the report, so a slot that reads text() sees it.
    replaceText(blur.text);
    if (blur.report)
        emit changed(*blur.report);
}

void StepperField::step(bool increase)
{
    if (!m_enabled)
        return;
    m_stepping = true;
    // m_value is not moved here. From 3 with a step of 1, a plus tap reports 4, and reports 4
    // again next time unless the owner has set the new value. A directly connected slot can tell a
    // tap from typing through isStepping.
    emit changed(m_rules.adjust(m_value, increase));
    m_stepping = false;
}

bool StepperField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        // Without focusIsEditing, each loss of focus runs the blur rule, even if nothing was
        // typed.
        if (event->type() == QEvent::FocusIn && m_rules.focusIsEditing) {
            m_editing = true;
        } else if (event->type() == QEvent::FocusOut && (m_editing || !m_rules.focusIsEditing)) {
            // m_editing is still up during this call, so a setValue made in answer to its report
            // does not replace the text that the blur rule chose.
            leaveBox();
            m_editing = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StepperField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBox(p, QRectF(rect()), m_frame);
    for (QWidget* d : m_dividers)
        p.fillRect(d->geometry(), SkinMgr::outLine());
}

} // namespace app
