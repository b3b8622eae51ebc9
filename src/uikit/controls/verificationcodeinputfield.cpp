/*
 * Runs a digits-only code box beside a button that asks the owner for a code and then counts down.
 * A press goes to pressGetCode, which hands the owner an answer function; a true answer starts a
 * timer whose ticks lower m_secondsLeft until it is 0 and the button is ready again. The button
 * draws its label and colours from the field, so each change of the seconds ends in refreshButton.
 */
#include "uikit/controls/verificationcodeinputfield.h"

#include "uikit/controls/decimaltextinputformatter.h"
#include "uikit/skinmgr.h"
#include "uikit/widgets/hoverwidgets.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace app {
namespace {

// The get-code button: label and colours come from the field. During a countdown it takes
// no taps and shows the arrow cursor.
class CodeButton : public HoverWidget {
public:
    CodeButton(VerificationCodeInputField* field, QWidget* parent) : HoverWidget(parent), m_field(field)
    {
        setFixedSize(94, 32);
        setDisabledCursor(Qt::ArrowCursor);
        takeTaps([field] { field->pressGetCode(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const SkinPalette& k = SkinMgr::palette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = SkinMgr::isDark() ? k.primaryLight : k.onInputLow;
        // The countdown takes precedence over hover: the fill drops to a tenth of its opacity and
        // is not darkened.
        const bool counting = m_field->secondsLeft() > 0;
        if (counting)
            bg.setAlphaF(bg.alphaF() * 0.1);
        else if (m_hovered)
            bg = bg.darker(104);
        paintBox(p, QRectF(rect()), BoxStyle{.fill = bg, .radii = allCorners(2)});
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(counting ? k.onSurfaceLow : QColor::fromRgba(0xFF5073CC));
        p.drawText(rect(), Qt::AlignCenter, m_field->buttonLabel());
    }

private:
    // The field is also this button's parent, so the button does not own it.
    VerificationCodeInputField* m_field;
};

} // namespace

VerificationCodeInputField::VerificationCodeInputField(GetCode onGetCode,
                                                       QString hintText, QString buttonText, QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_onGetCode(std::move(onGetCode)), m_buttonText(std::move(buttonText))
{
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(hintText);
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_edit->setValidator(new InputFilterValidator({digitsOnlyFilter()}, m_edit));
    QFont f = m_edit->font();
    f.setPixelSize(14);
    m_edit->setFont(f);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, SkinMgr::onSurfaceLow());
    pal.setColor(QPalette::Text, SkinMgr::onSurface());
    pal.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(pal);

    m_button = new CodeButton(this, this);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &VerificationCodeInputField::onTick);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    SkinMgr::follow(this, [this] { update(); m_button->update(); });
}

QString VerificationCodeInputField::buttonLabel() const
{
    // With 42 seconds left the label starts with 42; at 0 it is the owner's text again.
    if (m_secondsLeft > 0)
        return QString::number(m_secondsLeft) + QStringLiteral(" 秒后重试");
    return m_buttonText;
}

void VerificationCodeInputField::setTickIntervalMs(int ms) { m_timer->setInterval(ms); }

void VerificationCodeInputField::refreshButton()
{
    // Only the countdown turns taps off. While an answer is pending the button still takes them,
    // and pressGetCode drops them.
    m_button->setTapEnabled(m_secondsLeft == 0);
    m_button->update();
}

void VerificationCodeInputField::pressGetCode()
{
    if (m_secondsLeft > 0 || m_requesting || !m_onGetCode)
        return;
    // Raised before the owner is called, since the answer may come from inside that call and is
    // ignored unless a request is pending.
    m_requesting = true;
    const quint64 seq = ++m_requestSeq;
    QPointer<VerificationCodeInputField> self(this);
    Answer answer = [self, seq](std::optional<bool> sent) {
        // An answer counts once, and only for its own press: if request 1 threw and request 2 is
        // running, a late answer to 1 no longer matches. The pointer covers a field deleted in the
        // meantime.
        if (!self || seq != self->m_requestSeq || !self->m_requesting)
            return;
        self->m_requesting = false;
        if (sent.value_or(false))
            self->startCountdown();
    };
    try {
        m_onGetCode(std::move(answer));
    } catch (const std::exception& e) {
        // Without this reset, a request that threw and gave no answer would block the button for
        // good.
        m_requesting = false;
        qDebug().noquote() << QStringLiteral("获取验证码失败: ") + QString::fromUtf8(e.what());
    } catch (...) {
        m_requesting = false;
        qDebug().noquote() << QStringLiteral("获取验证码失败: unknown error");
    }
}

void VerificationCodeInputField::startCountdown()
{
    m_secondsLeft = kCountdownSeconds;
    m_timer->stop();
    m_timer->start();
    refreshButton();
}

void VerificationCodeInputField::onTick()
{
    // From 60, the 59th tick leaves 1 and the 60th goes to the else branch, which stops the timer.
    if (m_secondsLeft > 1) {
        --m_secondsLeft;
    } else {
        m_timer->stop();
        m_secondsLeft = 0;
    }
    refreshButton();
}

} // namespace app
