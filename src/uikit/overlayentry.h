#pragma once

#include <QPointer>
#include <QWidget>

namespace app {

// A widget shown in a window's overlay layer: a direct child of the top-level window,
// kept above the window's content and laid out again whenever the window resizes.
// Toasts, tooltips, drop-downs and modal layers derive from it.
class OverlayEntry : public QWidget {
    Q_OBJECT
public:
    // The overlay layer that serves any widget: its top-level window.
    [[nodiscard]] static QWidget* hostFor(const QWidget* anyWidget);

    explicit OverlayEntry(QWidget* host);
    ~OverlayEntry() override;

    [[nodiscard]] QWidget* host() const { return m_host; }

    // Inserts (shows, raises, lays out) or takes the entry out of the overlay; the entry
    // object stays alive while out. Entries stack in the order they were inserted: the one
    // inserted last is on top.
    void insert();
    void takeOut();
    [[nodiscard]] bool isInserted() const { return m_inserted; }

    // Places the entry inside host()->rect(); runs on insert and on host resizes.
    // Default: fill the host.
    virtual void relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands the keys back to the key-taking entry this one covered.
    void refocusBelow();
    // Puts the host's inserted entries back above its content, in insertion order.
    static void restack(QWidget* host);

    QPointer<QWidget> m_host;
    bool m_inserted = false;
    quint64 m_insertOrder = 0;
};

} // namespace app
