#pragma once

#include "corekit/json.h"

#include <QPointF>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace candlegraph {

class DataHolder;

// The kinds of line the user draws on the main pane, in this order.
enum class DrawLineEnum { trendLine, horizontalLine, verticalLine, fibonacciLine };
// "DrawLineEnum.trendLine"; the stored form uses the bare name.
[[nodiscard]] QString toString(DrawLineEnum value);
[[nodiscard]] QString drawLineEnumName(DrawLineEnum value);
[[nodiscard]] std::optional<DrawLineEnum> drawLineEnumFromName(const QString& name);
// Trend and Fibonacci lines have two anchors, the others one.
[[nodiscard]] bool hasTwoAnchors(DrawLineEnum value);

// One drawn line. Its anchors come in three forms: as placed by the pointer (`beginPoint`),
// as drawn on its bar (`beginDrawPoint`) and in chart-view coordinates for the anchor hit test
// (`beginTouchPoint`); what lasts is the time and price of each anchor, from which every
// frame places the points again.
//
// Drawing states: 0 placing the first anchor, 1 placing the second, 2 placed and selected
// (the drawing board shows), 3 finished.
struct DrawLineMo {
    static constexpr quint32 kDefaultColor = 0xFF8BA5EBu;
    static constexpr int kIdLimit = 100000;

    explicit DrawLineMo(DrawLineEnum kind = DrawLineEnum::trendLine);

    DrawLineEnum lineEnum;
    qint64 createTime;
    bool isEdit = false;
    std::optional<QPointF> beginPoint;
    std::optional<QPointF> endPoint;
    std::optional<QPointF> beginDrawPoint;
    std::optional<QPointF> endDrawPoint;
    std::optional<QPointF> beginTouchPoint;
    std::optional<QPointF> endTouchPoint;
    std::optional<double> beginYValue;
    std::optional<double> endYValue;
    std::optional<qint64> beginTime;
    std::optional<qint64> endTime;
    int status = 0;
    bool isTouchBegin = false;
    bool isTouchEnd = false;
    quint32 color = kDefaultColor;
    double size = 1.0;
    double step = 0;
    double span = 0;
    bool isHidden = false;
    int id;

    // A tap: one-anchor lines go 0 -> 2 -> 3, two-anchor lines 0 -> 1 -> 2 -> 3. Finishing ends
    // editing and drawing mode; the board shows exactly while the state is 2.
    void nextStatus(DataHolder& holder);
    // Moves an anchor by a pointer delta and forgets its price and time, so the next frame
    // places it from the moved point. Nothing for an anchor that is not set.
    void beginPointTranslate(QPointF delta);
    void endPointTranslate(QPointF delta);

    // The stored form, keys in a fixed order; always finished and not edited.
    [[nodiscard]] ordered_json toSpJson() const;
    // A line read from its stored form, or none (error says why). Strict about kinds: "size"
    // 2 is no line. The legacy "begin"/"end" candle maps give the anchor times; a record
    // without "id" draws a new one.
    [[nodiscard]] static std::optional<DrawLineMo> fromSpJson(const ordered_json& j, QString* error = nullptr);

    // Value identity: the begin point and the begin draw point only. Lists of lines are
    // changed through the records themselves, never through this.
    [[nodiscard]] bool operator==(const DrawLineMo& o) const;
    [[nodiscard]] std::size_t hash() const;
    [[nodiscard]] QString toString() const;

    // "x,y" with shortest round-trip numbers ("12.5,100.0"); "-1.0,-1.0" when not set.
    [[nodiscard]] static QString pointText(const std::optional<QPointF>& p);

    // Tests fix the ids; an empty function restores the random source.
    static void setIdGenerator(std::function<int()> generator);
    [[nodiscard]] static int nextId();
};

} // namespace candlegraph
