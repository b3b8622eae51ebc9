#pragma once

#include "uikit/widgets/card.h"

#include <QString>
#include <functional>

class QWidget;

namespace app {

// The plus membership offer every plus-only feature shows to readers who are not members.
class PlusMemberDialog {
public:
    static inline const QString kPaymentId = QStringLiteral("plus_payment");
    static inline const QString kPaymentPath = QStringLiteral("/plus/payment/index.html");
    static inline const QString kPaymentTitle = QStringLiteral("开通快讯Plus");

    // Modal over context's window; a tap outside, the close icon or "取消" closes it, and
    // done runs then. source names the feature that asked (for the log).
    static void show(QWidget* context, const QString& source = {}, std::function<void()> done = {});
    // The payment page on the web host, as a web mini window tab.
    static void _openPlusPayment();
    [[nodiscard]] static QString paymentUrl();
};

// The dialog's card: 414 wide, the plus gradient in the light skin.
class PlusMemberCard : public Card {
    Q_OBJECT
public:
    explicit PlusMemberCard(std::function<void()> onClose, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] QWidget* openButton() const { return m_open; }
    [[nodiscard]] QWidget* moreLink() const { return m_more; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_close = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_open = nullptr;
    QWidget* m_more = nullptr;
};

} // namespace app
