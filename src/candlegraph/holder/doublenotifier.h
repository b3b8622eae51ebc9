#pragma once

#include <QObject>

namespace candlegraph {

// A number whose changes a view follows (the lock overlay's fade reads one from the data
// holder, as the overlay outlives the frame that asked for it).
class DoubleNotifier : public QObject {
    Q_OBJECT
public:
    explicit DoubleNotifier(double value = 0.0, QObject* parent = nullptr) : QObject(parent), m_value(value) {}
    [[nodiscard]] double value() const { return m_value; }
    void setValue(double v)
    {
        if (v == m_value)
            return;
        m_value = v;
        emit changed(v);
    }

signals:
    void changed(double value);

private:
    double m_value;
};

} // namespace candlegraph
