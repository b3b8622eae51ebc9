#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace candlegraph {

class DataHolder;

// The position of a floated element; the overlay layer follows its changes.
class PositionNotifier : public QObject {
    Q_OBJECT
public:
    explicit PositionNotifier(QPointF value, QObject* parent = nullptr) : QObject(parent), m_value(value) {}
    [[nodiscard]] QPointF value() const { return m_value; }
    void setValue(QPointF v)
    {
        if (v == m_value)
            return;
        m_value = v;
        emit changed(v);
    }

signals:
    void changed(QPointF value);

private:
    QPointF m_value;
};

// One element floated above the painted chart, asked for while painting. Requests are
// the same when their keys are.
struct TopWidgetMo {
    QString key;
    std::function<QWidget*(QWidget* parent)> builder;
    double width = 0;
    double height = 0;
    double dx = 0;
    double dy = 0;
    Qt::Alignment alignment;
    std::shared_ptr<PositionNotifier> position;

    [[nodiscard]] bool operator==(const TopWidgetMo& o) const { return key == o.key; }
};

// The overlay requests of one chart: collected while painting, handed to the overlay layer
// 10 ms after the paint.
class TopHolder {
public:
    using RebuildCallback = std::function<void(const QList<TopWidgetMo>& requests)>;

    explicit TopHolder(DataHolder* dataHolder) : m_dataHolder(dataHolder) {}

    // (x, y) is where the requesting renderer draws; the canvas translation makes it a
    // position on the chart element.
    void draw(Qt::Alignment alignment, double x, double y, double height, const QString& key,
              std::function<QWidget*(QWidget* parent)> builder, double width);
    // The overlay layer binds itself; its death ends the deliveries.
    void bind(QObject* state, RebuildCallback callback);
    // Calls the bound callback 10 ms from now with the requests made so far.
    void rebuild();
    void clear() { m_requests.clear(); }

    [[nodiscard]] const QList<TopWidgetMo>& requests() const { return m_requests; }
    [[nodiscard]] QObject* state() const { return m_state; }

private:
    DataHolder* m_dataHolder;
    QList<TopWidgetMo> m_requests;
    QPointer<QObject> m_state;
    RebuildCallback m_callback;
};

} // namespace candlegraph

template <>
struct std::hash<candlegraph::TopWidgetMo> {
    std::size_t operator()(const candlegraph::TopWidgetMo& t) const noexcept { return qHash(t.key); }
};
