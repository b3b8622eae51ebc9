#pragma once

#include <QColor>
#include <QObject>

namespace app {

// Tells the painted lists that the rise/fall colours swapped, so they repaint at once rather
// than at their next quote.
class RiseFallColorNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The app's rise/fall colours from the user's scheme: red rises unless the scheme is one of
// the green-rises ones. The pink schemes use the same two colours as the red and green ones.
class MarketColorUtil {
public:
    static constexpr QRgb kRed = 0xFFE14454;
    static constexpr QRgb kGreen = 0xFF49AA76;

    static MarketColorUtil& marketColorUtil();

    // 0 "红涨绿跌", 2 "粉涨绿跌" and any unknown code: red rises; 1 "绿涨红跌", 3 "绿涨粉跌": green.
    // A change of the colours is announced through notifier().
    void updateColorType(int type);
    [[nodiscard]] static RiseFallColorNotifier& notifier();
    [[nodiscard]] bool isRedRise() const { return m_redRises; }
    [[nodiscard]] QColor getRiseColor() const { return QColor::fromRgba(m_redRises ? kRed : kGreen); }
    [[nodiscard]] QColor getFallColor() const { return QColor::fromRgba(m_redRises ? kGreen : kRed); }

private:
    bool m_redRises = true;
};

} // namespace app
