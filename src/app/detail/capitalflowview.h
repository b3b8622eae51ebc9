#pragma once

#include "app/detail/capitalmag.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

namespace webpane {
class WebViewPanel;
}

namespace app::detail {

class ListTabScaffold;

// The live value of the capital-flow header: the day's flow, the market status, the help
// icon and the update time.
class CapitalFlowHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    explicit CapitalFlowHeader(CapitalMag& mag, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* helpButton() const { return m_help; }
    // The flow text drawn now, "" without a latest value.
    [[nodiscard]] QString flowText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CapitalMag& m_mag;
    QWidget* m_help = nullptr;
};

// The capital-flow tab: for a member the live header over the day's history under date
// lines; for anyone else the introduction page. Built again when the membership changes.
class CapitalFlowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDateRowHeight = 44;
    static constexpr int kValueRowHeight = 40;

    explicit CapitalFlowView(const QVariantMap& config, QWidget* parent = nullptr, CapitalMag* mag = nullptr);

    [[nodiscard]] static QString introUrl();
    [[nodiscard]] static QString helpUrl();

    [[nodiscard]] CapitalMag& mag() const { return *m_mag; }
    [[nodiscard]] const QList<CapitalFlowListEntry>& entries() const { return m_entries; }
    // Members: the frame and header; others: the introduction page (nulls otherwise).
    [[nodiscard]] ListTabScaffold* frame() const { return m_frame; }
    [[nodiscard]] CapitalFlowHeader* header() const { return m_header; }
    [[nodiscard]] webpane::WebViewPanel* introPanel() const { return m_intro; }

    // "MM月dd日" with " 今天" for today.
    [[nodiscard]] static QString dateLine(qint64 dayMs, const QDate& today);
    // A row's or the header's "HH:mm:ss".
    [[nodiscard]] static QString timeText(qint64 ms);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void paintRow(QPainter& p, const QRect& rect, int index) const;

    QPointer<CapitalMag> m_mag;
    QVariantMap m_config;
    bool m_started = false; // the first initialize has run
    QList<CapitalFlowListEntry> m_entries;
    QWidget* m_body = nullptr;
    ListTabScaffold* m_frame = nullptr;
    CapitalFlowHeader* m_header = nullptr;
    webpane::WebViewPanel* m_intro = nullptr;
};

} // namespace app::detail
