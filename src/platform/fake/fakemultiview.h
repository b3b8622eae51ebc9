/*
 * Keeps one record per view under an id counted up from 1 and lets a test drive a view's life by
 * hand. A request waits in a queue until the test adds it; only then do a record, a widget and an
 * id exist. Commands pass through one liveness check and change the record alone, never the
 * widget. A closed view keeps its record, so a test can still read what happened to it.
 */
#pragma once

#include "platform/multiviewwindows.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace platform::fake {

// Records what is asked of the views and adds them only when told (addPending), so a test
// can act between the request and the added view. Views are real hidden widgets; the
// frame, zoom and scale answers are set by the test; events are raised with raise().
class FakeMultiViewWindows final : public MultiViewWindows {
public:
    struct Record {
        CreateRequest request;
        QPointer<QWidget> widget;
        QString title;
        bool onTop = false;
        bool zoomed = false;
        bool minimized = false;
        bool closed = false;
        int raises = 0;
        int drags = 0;
        QRectF framePhysical;
        double scale = 1;
    };

    ~FakeMultiViewWindows() override
    {
        // Closed views keep their widget until here. The QPointer is null if a widget was deleted
        // elsewhere, and deleting null does nothing.
        for (Record& r : records)
            delete r.widget;
    }

    void createView(const CreateRequest& request, QObject* context, ViewAdded added) override
    {
        creates << request;
        m_pending << Pending{request, QPointer<QObject>(context), std::move(added)};
    }
    // Adds every requested view, as the engine would on a later turn; returns the last id.
    qint64 addPending()
    {
        qint64 last = 0;
        // The queue is emptied before the loop, so a view requested from inside an added callback
        // waits for the next addPending() instead of changing the list being walked.
        const QList<Pending> pending = std::exchange(m_pending, {});
        for (const Pending& p : pending) {
            const qint64 id = m_nextId++;
            Record r;
            r.request = p.request;
            r.title = p.request.title;
            r.widget = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
            r.widget->setAttribute(Qt::WA_DontShowOnScreen);
            // The casts drop any fraction from the widget's size; framePhysical below takes the
            // requested numbers uncast.
            r.widget->resize(int(p.request.width), int(p.request.height));
            r.framePhysical = QRectF(p.request.x, p.request.y, p.request.width, p.request.height);
            records.insert(id, r);
            // The record is already stored, so the callback can use the id at once. If the context
            // has died, the view is still added but nobody is told.
            if (p.context && p.added)
                p.added(id);
            last = id;
        }
        // Stays 0 when nothing was pending, which no view can have as its id.
        return last;
    }
    [[nodiscard]] int pendingCount() const { return int(m_pending.size()); }
    void raise(qint64 viewId, const QString& event)
    {
        // Calls the handler synchronously and does not check the id, so a test can also raise
        // events for closed or unknown views.
        if (m_handler)
            m_handler(viewId, event, QVariant());
    }

    [[nodiscard]] QWidget* view(qint64 id) const override
    {
        // A view counts as live only while its record exists, is not closed and its widget has not
        // been deleted; touch() and the queries rely on this.
        return records.contains(id) && !records[id].closed ? records[id].widget.data() : nullptr;
    }
    // The record is marked closed before the event is raised, so a handler that looks the view up
    // already gets null. A second close returns false and raises nothing.
    bool close(qint64 id) override { return touch(id, [](Record& r) { r.closed = true; }) && (raise(id, QStringLiteral("close")), true); }
    bool bringToTop(qint64 id) override { return touch(id, [](Record& r) { ++r.raises; }); }
    bool setAlwaysOnTop(qint64 id, bool on) override { return touch(id, [on](Record& r) { r.onTop = on; }); }
    bool maximize(qint64 id) override { return touch(id, [](Record& r) { r.zoomed = true; }); }
    bool minimize(qint64 id) override { return touch(id, [](Record& r) { r.minimized = true; }); }
    bool restore(qint64 id) override { return touch(id, [](Record& r) { r.zoomed = false; r.minimized = false; }); }
    [[nodiscard]] std::optional<bool> isZoomed(qint64 id) const override
    {
        if (!view(id))
            return std::nullopt;
        return records[id].zoomed;
    }
    [[nodiscard]] std::optional<WindowInfo> windowInfo(qint64 id) const override
    {
        if (!view(id))
            return std::nullopt;
        return WindowInfo{records[id].framePhysical, records[id].scale};
    }
    bool startDragging(qint64 id) override { return touch(id, [](Record& r) { ++r.drags; }); }
    bool setTitle(qint64 id, const QString& title) override { return touch(id, [&title](Record& r) { r.title = title; }); }
    void setEventHandler(EventHandler handler) override
    {
        ++handlerSets;
        m_handler = std::move(handler);
    }

    QHash<qint64, Record> records;
    QList<CreateRequest> creates;
    int handlerSets = 0;

private:
    struct Pending {
        CreateRequest request;
        QPointer<QObject> context;
        ViewAdded added;
    };
    template <class F>
    bool touch(qint64 id, F f)
    {
        // This check also keeps records[id] below from inserting an empty record for an unknown
        // id.
        if (!view(id))
            return false;
        f(records[id]);
        return true;
    }
    QList<Pending> m_pending;
    qint64 m_nextId = 1;
    EventHandler m_handler;
};

} // namespace platform::fake
