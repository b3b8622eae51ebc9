#pragma once

#include "app/account/privacyconsentmag.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

class OverlayDialog;

// The card in which the user answers a new privacy-policy version: the update notice and,
// after "不同意", the basic-version view. Only the actions given close it (by way of the
// consent manager), never the card itself.
class PrivacyPolicyUpdateDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    static constexpr int kMaxHeight = 560;

    // An action gets a function to call once it has been dealt with.
    using Action = std::function<void(std::function<void()> finished)>;
    PrivacyPolicyUpdateDialog(QStringList changes, Action onAgree, Action onUseBasicVersion, QWidget* parent = nullptr);

    // Installs the dialog as the consent manager's presenter: a modal over a black 50 %
    // barrier that a tap does not close.
    static void install();
    static OverlayDialog* present(QWidget* context, const QStringList& changes, PrivacyConsentMag::Answer answer);

    [[nodiscard]] static QStringList builtInChanges();
    [[nodiscard]] QStringList shownChangeLines() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool basicView() const { return m_basic; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] QAbstractButton* button(const QString& text) const;

    void onAgreeTap();
    void onDisagreeTap();
    void onBackTap();
    void onUseBasicVersionTap();
    void openPrivacyPolicy();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void applyEnabled();

    QStringList m_changes;
    Action m_onAgree, m_onBasic;
    bool m_basic = false;
    bool m_submitting = false;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace app
