#pragma once

#include "app/windows/miniwindowbounds.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>

class QWidget;

namespace app {

// One mini window: asks the facility for its view at once; the page is built into the view
// once the view exists.
class MyWindow : public QObject {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*(qint64 viewId)>;
    using OnCreated = std::function<void(qint64 viewId, MyWindow* window)>;

    MyWindow(QString title, double width, double height, int x, int y, PageBuilder builder, OnCreated onCreated,
             QWidget* parentView = nullptr);
    ~MyWindow() override;

    [[nodiscard]] qint64 viewId() const { return m_viewId; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QWidget* page() const { return m_page; }

private:
    void onAddView(qint64 viewId);

    QString m_title;
    PageBuilder m_builder;
    OnCreated m_onCreated;
    qint64 m_viewId = -1;
    QPointer<QWidget> m_page;
};

// Binds the facility's window-event stream once per process; the first handler stays.
class MultiWindowEventsGuard {
public:
    using Handler = std::function<void(qint64 viewId, const QString& event, const QVariant& data)>;
    static void ensureBound(Handler handler);
    // A test's new facility backend gets the first handler again.
    static void rebindForTests();
};

// The mini windows of this process by kind and by view id, and the window-event table.
class MyMiniWindowMag : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWebMiniTitle = "web迷你窗";

    static MyMiniWindowMag& instance();
    static void ensureEventChannelBound();

    // The main window, parent of the views.
    void setParentView(QWidget* mainWindow) { m_parentView = mainWindow; }

    void openWebMiniWindow(const QString& title, const QString& url);
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] std::optional<qint64> getViewId(MiniWindowKind kind) const;
    void close();
    void bringToTop();
    void onEvent(qint64 viewId, const QString& event, const QVariant& data = {});
    void removeWindow(qint64 viewId);
    [[nodiscard]] MyWindow* window(MiniWindowKind kind) const;
    // Forgets every window, pending or open, with its page.
    void resetForTests();

    // The web mini page; the windows layer installs it, so this file needs no screen.
    using PageFactory = std::function<QWidget*(MiniWindowKind kind)>;
    void setPageFactory(PageFactory f) { m_pageFactory = std::move(f); }

private:
    MyMiniWindowMag();
    void addEventListener();
    void saveFrameOf(qint64 viewId, const QString& reason);

    std::map<MiniWindowKind, QPointer<MyWindow>> m_windows;
    QHash<qint64, MiniWindowKind> m_kinds;
    // Requested, view not added yet: a second open only adds its tab.
    QPointer<MyWindow> m_pendingWeb;
    QPointer<QWidget> m_parentView;
    PageFactory m_pageFactory;
};

} // namespace app
