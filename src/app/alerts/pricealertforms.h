#pragma once

#include "app/alerts/warnrecords.h"

#include <QString>
#include <optional>

namespace app {

// The values of the price editors and how they follow quotes and edits, apart from the
// widgets. Exactly one side is on at any time: switching one side flips the other.

// A price at the symbol's precision, never below the two decimals its field shows: what "确定"
// stores, rather than the unrounded value a percentage or a quote gave. (A finer symbol keeps
// its own decimals, so a bound is never rounded to the wrong side of the price.)
[[nodiscard]] double shownPrice(double price, int symbolDecimals);

// The new-alert editor. Prices stay in step with percentages measured from the latest
// quote; its fall percentage is signed (a fall of 0.2 % is -0.2).
struct PriceAlertForm {
    double latest = 0;
    bool riseOn = true;
    double risePrice = 0;
    double risePercent = 0;
    bool fallOn = false;
    double fallPrice = 0;
    double fallPercent = 0;

    // Filled from the last quote heard before the card opened, which may be old: the first
    // quote that arrives while the card is open fills again, unless the user changed something.
    bool provisional = false;

    // A quote's price: an empty (0) side is filled at 0.2 % from it. True when it filled one.
    bool takeQuote(double price);
    // The last quote heard, filling the card as it opens.
    bool takeLastHeard(double price);
    void setRiseOn(bool on);
    void setFallOn(bool on);
    void editRisePrice(double v);
    void editRisePercent(double v);
    void editFallPrice(double v);
    void editFallPercent(double v);
    // The toast that stops a confirm, or none.
    [[nodiscard]] std::optional<QString> confirmRefusal() const;
};

// The edit panel of an existing alert. Its reference price P0 is the first quote's price,
// kept for the panel's life; the fall percentage is the size of the fall.
struct PriceWarnForm {
    double latest = 0;
    double p0 = 0;
    bool firstTaken = false;
    bool riseOn = false;
    double risePrice = 0;
    double risePercent = 0;
    bool fallOn = false;
    double fallPrice = 0;
    double fallPercent = 0;
    struct Start {
        bool riseOn = false;
        double risePrice = 0;
        bool fallOn = false;
        double fallPrice = 0;
    } start;

    // An alert with both bounds keeps only its upper one.
    [[nodiscard]] static PriceWarnForm fromWarn(const STWarn& warn);
    void takeQuote(double price);
    void setRiseOn(bool on);
    void setFallOn(bool on);
    void editRisePrice(double v);
    void editRisePercent(double v);
    void editFallPrice(double v);
    void editFallPercent(double v);
    // The toast that stops a confirm, or none: no side on, the unchanged alert, or a bound on
    // the wrong side of the latest price (checked only once a quote came).
    [[nodiscard]] std::optional<QString> confirmRefusal() const;
};

} // namespace app
