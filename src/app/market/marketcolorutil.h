#pragma once

#include <QColor>

namespace app {

// The app's rise/fall colours from the user's scheme: red rises unless the scheme is one of
// the green-rises ones. The pink schemes use the same two colours as the red and green ones.
// Changing the scheme notifies nobody; views pick the colours up at their next build.
class MarketColorUtil {
public:
    static constexpr QRgb kRed = 0xFFE14454;
    static constexpr QRgb kGreen = 0xFF49AA76;

    static MarketColorUtil& marketColorUtil();

    // 0 "红涨绿跌", 2 "粉涨绿跌" and any unknown code: red rises; 1 "绿涨红跌", 3 "绿涨粉跌": green.
    void updateColorType(int type) { m_redRises = !(type == 1 || type == 3); }
    [[nodiscard]] bool isRedRise() const { return m_redRises; }
    [[nodiscard]] QColor getRiseColor() const { return QColor::fromRgba(m_redRises ? kRed : kGreen); }
    [[nodiscard]] QColor getFallColor() const { return QColor::fromRgba(m_redRises ? kGreen : kRed); }

private:
    bool m_redRises = true;
};

} // namespace app
