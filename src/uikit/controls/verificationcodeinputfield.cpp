#include "uikit/controls/verificationcodeinputfield.h"

#include "corekit/console.h"
#include "uikit/controls/decimaltextinputformatter.h"
#include "uikit/controls/kitstyle.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace app {
namespace {

// The get-code button: label and colours come from the field.
class CodeButton : public QWidget {
public:
    CodeButton(VerificationCodeInputField* field, QWidget* parent) : QWidget(parent), m_field(field)
    {
        setFixedSize(94, 32);
        setAttribute(Qt::WA_Hover);
    }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const KitPalette k = KitPalette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = k.dark ? k.primaryLight : k.onInputLow;
        const bool counting = m_field->secondsLeft() > 0;
        if (counting)
            bg.setAlphaF(bg.alphaF() * 0.1);
        else if (underMouse())
            bg = bg.darker(104);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(rect(), 2, 2);
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(counting ? k.onSurfaceLow : QColor::fromRgba(0xFF5073CC));
        p.drawText(rect(), Qt::AlignCenter, m_field->buttonLabel());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
            onTap();
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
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
    pal.setColor(QPalette::PlaceholderText, KitPalette::current().onSurfaceLow);
    pal.setColor(QPalette::Text, KitPalette::current().onSurface);
    pal.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(pal);

    auto* button = new CodeButton(this, this);
    button->onTap = [this] { pressGetCode(); };
    m_button = button;

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &VerificationCodeInputField::onTick);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    followSkin(this, [this] { update(); m_button->update(); });
}

QString VerificationCodeInputField::buttonLabel() const
{
    if (m_secondsLeft > 0)
        return QString::number(m_secondsLeft) + QStringLiteral(" 秒后重试");
    return m_buttonText;
}

void VerificationCodeInputField::setTickIntervalMs(int ms) { m_timer->setInterval(ms); }

void VerificationCodeInputField::refreshButton()
{
    m_button->setCursor(m_secondsLeft > 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_button->update();
}

void VerificationCodeInputField::pressGetCode()
{
    if (m_secondsLeft > 0 || m_requesting || !m_onGetCode)
        return;
    m_requesting = true;
    const quint64 seq = ++m_requestSeq;
    QPointer<VerificationCodeInputField> self(this);
    Answer answer = [self, seq](std::optional<bool> sent) {
        if (!self || seq != self->m_requestSeq || !self->m_requesting)
            return;
        self->m_requesting = false;
        if (sent.value_or(false))
            self->startCountdown();
    };
    try {
        m_onGetCode(std::move(answer));
    } catch (const std::exception& e) {
        m_requesting = false;
        corekit::Console::debug(QStringLiteral("获取验证码失败: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        m_requesting = false;
        corekit::Console::debug(QStringLiteral("获取验证码失败: unknown error"));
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
    if (m_secondsLeft > 1) {
        --m_secondsLeft;
    } else {
        m_timer->stop();
        m_secondsLeft = 0;
    }
    refreshButton();
}

} // namespace app
