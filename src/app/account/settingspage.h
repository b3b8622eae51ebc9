#pragma once

#include "uikit/widgets/basestate.h"

#include <QWidget>
#include <functional>
#include <map>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class SmartSelectableText;

class CustomSwitchAdvanced;

namespace accountui {
class LinkText;
}

// Four QR pictures with their captions, spread over the width with equal space.
class SettingsQrcView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsQrcView(QWidget* parent = nullptr);
    [[nodiscard]] QStringList captions() const;
};

// The legal footer: the notice line and four licence entries, one paragraph in the normal
// window, three lines below 800 wide. Each entry opens its lookup page.
class SettingsBottomView : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString text;
        QString url;
    };
    explicit SettingsBottomView(QWidget* parent = nullptr);
    void setNarrow(bool narrow);
    [[nodiscard]] bool narrow() const { return m_narrow; }
    // The footer's selectable text; its links are the entries' indexes.
    [[nodiscard]] SmartSelectableText* text() const { return m_text; }
    [[nodiscard]] QString plainText() const;
    [[nodiscard]] static QString noticeLine();
    [[nodiscard]] static QList<Entry> entries();
    void openEntry(int index);

private:
    void rebuild();
    void loadEmblem();
    SmartSelectableText* m_text;
    QString m_emblem; // the picture as a data address, empty until it arrives
    bool m_narrow = false;
};

// The settings tab: the five switches, the desktop-calendar section, the feedback and
// about rows, the QR row and the legal footer. Values are read once when the page is made;
// afterwards only the auto-start, close-question and wallpaper notifications change them.
class SettingsPage : public QWidget, private BaseState {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 560;
    static constexpr int kNarrowWindow = 800;

    explicit SettingsPage(QWidget* parent = nullptr);

    // The feedback row's popup; until one is installed the row only records its tap.
    using FeedbackOpener = std::function<void(QWidget* context)>;
    static void setFeedbackOpener(FeedbackOpener opener);

    [[nodiscard]] CustomSwitchAdvanced* switchFor(const QString& label) const;
    // Taps the row (the switch of a switch row, the whole row of an arrow row).
    void tapRow(const QString& label);
    [[nodiscard]] QWidget* rowFor(const QString& label) const;
    [[nodiscard]] SettingsBottomView* footer() const { return m_footer; }
    [[nodiscard]] bool wallpaperDataRequested() const { return m_wallpaperRequested; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TileOptions {
        bool autoRefresh = true;
        bool bIsArrow = false;
        bool bIsSingSvg = false;
        QString switchKey;
    };
    QWidget* buildSwitchTile(const QString& light, const QString& dark, const QString& label, bool value,
                             std::function<void(bool)> onChange, TileOptions options);
    QWidget* buildExitAskEachCloseSwitchTile();
    void buildWallpaperList(QVBoxLayout* column);
    void initAutoStart();
    void onAutoStartChanged(bool value);
    void onWallpaperTap(bool shown);
    void starWallpaper(bool shown);
    void onWallSettingTap();
    void onRestoreTap();
    bool requestWeekIfNeeded();
    void usage(const QString& label, bool open);
    void updateNarrow();
    void holdColumnHeight();

    bool m_notify = false;
    bool m_sound = false;
    bool m_autoStart = false;
    bool m_wallpaper = false;
    bool m_restore = true;
    bool m_ask = true;
    bool m_wallpaperRequested = false;
    std::map<QString, CustomSwitchAdvanced*> m_switches;
    std::map<QString, QWidget*> m_rows;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    SettingsBottomView* m_footer = nullptr;
};

// The tab's title in the shell's bar.
class SettingBar : public QWidget {
    Q_OBJECT
public:
    explicit SettingBar(QWidget* parent = nullptr);
};

} // namespace app
