#pragma once

#include "uikit/widgets/basestate.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace corekit {
class BackgroundGuard;
}

namespace app {

class UpdateChecker;
class UserInfoMag;

namespace accountui {
class LinkText;
}

// A label, flexible space, a value and an optional right arrow.
class ContactUsWidget : public QWidget {
    Q_OBJECT
public:
    ContactUsWidget(const QString& label, const QString& value, bool arrow, QWidget* parent = nullptr);
    void setValue(const QString& value);
    [[nodiscard]] QString value() const;

private:
    QLabel* m_value;
};

// The image cache's size; a tap empties the cache and measures again.
class ClearCacheWidget : public QWidget {
    Q_OBJECT
public:
    // The cache's measure (run on a worker thread) and clearing (on the UI thread: it also
    // empties the in-memory images); the image cache by default, tests install others.
    struct CacheOps {
        std::function<QString()> measure;
        std::function<void()> clear;
    };
    static void setCacheOps(CacheOps ops);

    explicit ClearCacheWidget(QWidget* parent = nullptr);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString shownValue() const;
    void tap();

private:
    void loadCacheSize(std::function<void()> then = {});
    void clearCache();
    void setBusy(bool busy);

    ContactUsWidget* m_row;
    corekit::BackgroundGuard* m_measure;
    QString m_size = QStringLiteral("0 B");
    bool m_busy = true;
};

// The about panel's footer: the two legal documents, the consent withdrawal, the notices.
class AboutLegalFooter : public QWidget, private BaseState {
    Q_OBJECT
public:
    explicit AboutLegalFooter(UserInfoMag* users = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] bool withdrawShown() const { return m_showWithdraw; }
    [[nodiscard]] bool withdrawing() const { return m_withdrawing; }
    [[nodiscard]] accountui::LinkText* links() const { return m_links; }
    void onWithdrawTap();
    void openLink(const QString& id);

private:
    void refresh();

    UserInfoMag* m_users;
    accountui::LinkText* m_links;
    bool m_showWithdraw = false;
    bool m_withdrawing = false;
};

// The product, its version and the update check, the contact line, the cache row and the
// legal footer.
class AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(UpdateChecker* checker = nullptr, UserInfoMag* users = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] bool updateAvailable() const { return m_available; }
    [[nodiscard]] QAbstractButton* updateButton() const { return m_updateButton; }
    [[nodiscard]] ClearCacheWidget* cacheRow() const { return m_cache; }
    [[nodiscard]] AboutLegalFooter* footer() const { return m_footer; }
    void onUpdateTap();

private:
    void checkUpdate();
    void openUpdatePage();
    void setAvailable(bool available);

    UpdateChecker* m_checker;
    bool m_available = false;
    QAbstractButton* m_updateButton;
    ClearCacheWidget* m_cache;
    AboutLegalFooter* m_footer;
};

} // namespace app
