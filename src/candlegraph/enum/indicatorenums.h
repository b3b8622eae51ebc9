#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace candlegraph {

// A selectable indicator. `name` is the display name and the key that settings and the chart
// session store; the alias, sort number and membership flags serve the indicator picker.
// Values are singletons: lists hold pointers and compare them by identity.
class IndicatorEnum {
public:
    IndicatorEnum(const IndicatorEnum&) = delete;
    IndicatorEnum& operator=(const IndicatorEnum&) = delete;
    virtual ~IndicatorEnum() = default;

    const QString name;
    const QString alias;
    const int sortNumber;
    const bool isVip;
    const bool isYearVip;
    const QString identifier; // "ma", "macd" ...

    [[nodiscard]] virtual QString enumName() const = 0;
    // "MainIndicatorEnum.ma"
    [[nodiscard]] QString toString() const { return enumName() + QLatin1Char('.') + identifier; }

protected:
    IndicatorEnum(const char* identifier, const char* name, const char* alias, int sortNumber, bool isVip,
                  bool isYearVip);
};

class AbsMainIndicatorEnum : public IndicatorEnum {
protected:
    using IndicatorEnum::IndicatorEnum;
};

class AbsSecondaryIndicatorEnum : public IndicatorEnum {
public:
    // The first SecondaryIndicatorEnum value with that name; else fss for "期现价差"; else none.
    [[nodiscard]] static const AbsSecondaryIndicatorEnum* findByName(const QString& name);

protected:
    using IndicatorEnum::IndicatorEnum;
};

class MainIndicatorEnum final : public AbsMainIndicatorEnum {
public:
    static const MainIndicatorEnum ma, boll, nineTurns, smc, ast, delta, vp, pinBar, pgl, epi, fbr, gd;
    // Declaration order.
    [[nodiscard]] static const std::vector<const MainIndicatorEnum*>& values();
    [[nodiscard]] static const MainIndicatorEnum* findByName(const QString& name);
    [[nodiscard]] QString enumName() const override { return QStringLiteral("MainIndicatorEnum"); }

private:
    using AbsMainIndicatorEnum::AbsMainIndicatorEnum;
};

class SecondaryIndicatorEnum final : public AbsSecondaryIndicatorEnum {
public:
    static const SecondaryIndicatorEnum bomb, volume, macd, kdj, rsi, atr;
    [[nodiscard]] static const std::vector<const SecondaryIndicatorEnum*>& values();
    [[nodiscard]] QString enumName() const override { return QStringLiteral("SecondaryIndicatorEnum"); }

private:
    using AbsSecondaryIndicatorEnum::AbsSecondaryIndicatorEnum;
};

class SecondaryOtherIndicatorEnum final : public AbsSecondaryIndicatorEnum {
public:
    static const SecondaryOtherIndicatorEnum fss;
    [[nodiscard]] static const std::vector<const SecondaryOtherIndicatorEnum*>& values();
    [[nodiscard]] QString enumName() const override { return QStringLiteral("SecondaryOtherIndicatorEnum"); }

private:
    using AbsSecondaryIndicatorEnum::AbsSecondaryIndicatorEnum;
};

using MainIndicatorList = std::vector<const AbsMainIndicatorEnum*>;
using SecondaryIndicatorList = std::vector<const AbsSecondaryIndicatorEnum*>;

// Sorts a selection in place by sort number; equal numbers keep their order.
void sortBySortNumber(MainIndicatorList& list);
void sortBySortNumber(SecondaryIndicatorList& list);

// One choice of a multiple-choice indicator setting.
struct IndicatorOptionMo {
    QString name;
};

} // namespace candlegraph
