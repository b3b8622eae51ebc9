#pragma once

#include "uikit/widgets/basestate.h"
#include "uikit/widgets/popuppanel.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace app {

class ExpandableMenu;

class NewsEditionSegment;
class NewsTopSlideList;
class VoiceWidget;

// The live clock of the top bar: "HH:mm:ss" in a pill whose width is that of "88:88:88"
// plus 10, so the box keeps its width while the digits change.
class NewsClockBox : public QWidget {
    Q_OBJECT
public:
    explicit NewsClockBox(QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] static QFont clockFont();
    [[nodiscard]] static int minimumBoxWidth();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

// The about panel's content: the app and version cards.
class AboutView : public QWidget {
    Q_OBJECT
public:
    explicit AboutView(QWidget* parent = nullptr);
};

// The bar at the top of the news page: date, clock, edition switch and slide strip (wide
// layout only), plus top-flash segment, voice switch, plus filter, bookmark and settings.
// Three quick taps on the date open the about panel.
class NewTopWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    static constexpr int kTapWindowMs = 500;

    explicit NewTopWidget(QWidget* parent = nullptr);
    ~NewTopWidget() override;

    // "MM月dd日 · 今天" of the given (Beijing) date.
    [[nodiscard]] static QString dateText(const QDateTime& localNow);
    void _handleTripleTap();
    void tick();
    void openBookmarks();

    [[nodiscard]] QLabel* dateLabel() const { return m_date; }
    [[nodiscard]] NewsClockBox* clock() const { return m_clock; }
    [[nodiscard]] NewsEditionSegment* editionSegment() const { return m_edition; }
    [[nodiscard]] NewsTopSlideList* slideList() const { return m_slides; }
    [[nodiscard]] QWidget* plusTopFlashSegment() const { return m_plusTop; }
    [[nodiscard]] QWidget* bookmarkButton() const { return m_bookmark; }
    [[nodiscard]] VoiceWidget* voiceWidget() const { return m_voice; }
    [[nodiscard]] ExpandableMenu* settingsMenu() const { return m_settings; }
    [[nodiscard]] CommonPopupPanel* aboutPanel() const { return m_about; }
    [[nodiscard]] int aboutOpenCount() const { return m_aboutOpened; }
    [[nodiscard]] int tapCount() const { return m_tapCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void openAbout();
    // The date label's text: the day alone in the mini window.
    [[nodiscard]] QString dateLabelText(const QDateTime& now) const;

    BaseState m_state;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_date = nullptr;
    bool m_miniDate = false;
    NewsClockBox* m_clock = nullptr;
    NewsEditionSegment* m_edition = nullptr;
    NewsTopSlideList* m_slides = nullptr;
    QWidget* m_plusTop = nullptr;
    QWidget* m_bookmark = nullptr;
    VoiceWidget* m_voice = nullptr;
    ExpandableMenu* m_settings = nullptr;
    bool m_escapeWatch = false;
    QPointer<CommonPopupPanel> m_about;
    QTimer m_clockTimer;
    QTimer m_tapTimer;
    int m_tapCount = 0;
    int m_aboutOpened = 0;
};

} // namespace app
