#pragma once

#include "app/market/quotemo.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

namespace app {

// The names a row is made with.
struct MineChooseFields {
    QString name;
    QString code;
    QString codeWithEx; // code "." exchange
    QString dn;         // display code
    int d = 2;          // decimals of the price and change texts
};

// One row of a quote list: the symbol's names and its latest price, change and percent as
// display texts, with the colour they are drawn in. "--" means no quote yet. changed() is
// emitted only when one of the four display fields changed, so a list repaints a row only
// when it must.
class MineChooseMo : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNoQuote = "--";

    using Fields = MineChooseFields;
    explicit MineChooseMo(Fields f = {}, QObject* parent = nullptr);

    [[nodiscard]] const QString& name() const { return m_f.name; }
    [[nodiscard]] const QString& code() const { return m_f.code; }
    [[nodiscard]] const QString& codeWithEx() const { return m_f.codeWithEx; }
    [[nodiscard]] const QString& dn() const { return m_f.dn; }
    [[nodiscard]] int d() const { return m_f.d; }
    [[nodiscard]] const QString& priceText() const { return m_priceText; }
    [[nodiscard]] const QString& riseNumberText() const { return m_riseNumberText; }
    [[nodiscard]] const QString& risePercentText() const { return m_risePercentText; }
    // In the scheme's colours as they are now: a scheme change needs no new quote.
    [[nodiscard]] QColor riseFallColor() const;
    [[nodiscard]] QString _displayCode() const;

    // Recomputes the texts and colour from the quote's price, change and percent.
    void updateFromQuote(const QuoteMo& quote);

    // The texts of one quote, shared with the list painters.
    [[nodiscard]] static QString priceTextOf(double price, int decimals);
    [[nodiscard]] static QString changeTextOf(double change, int decimals);
    [[nodiscard]] static QString percentTextOf(double change, double percent);

signals:
    void changed();

private:
    Fields m_f;
    QString m_priceText = QString::fromLatin1(kNoQuote);
    QString m_riseNumberText = QString::fromLatin1(kNoQuote);
    QString m_risePercentText = QString::fromLatin1(kNoQuote);
    // Whether the last quote rose; none before the first.
    std::optional<bool> m_rises;
};

} // namespace app
