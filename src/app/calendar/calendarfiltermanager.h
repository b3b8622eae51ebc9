#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace app {

// One selectable country or region of the calendar filter.
struct Country {
    QString title;
    bool select = false;
    friend bool operator==(const Country&, const Country&) = default;
};

// The calendar's filter choices: countries, publication state and the bullish/bearish
// variety. Loaded once, kept in memory, each change stored. The star levels and the
// "major only" flag live only in the settings store (readers look them up each time).
class CalendarFilterManager {
public:
    static inline const QStringList kListA = {QStringLiteral("金银"), QStringLiteral("欧元"), QStringLiteral("英镑"),
                                              QStringLiteral("日元"), QStringLiteral("瑞郎"), QStringLiteral("澳元")};
    static inline const QStringList kListB = {QStringLiteral("美元"), QStringLiteral("加元")};

    static CalendarFilterManager& instance();

    QList<Country> ltState;
    QString filterState = QStringLiteral("全部");
    QList<qint64> typeABList; // exactly one code after loading and after every change
    bool isAType = true;
    const QStringList tATitleList = kListA;
    const QStringList tBTitleList = kListB;

    [[nodiscard]] QStringList getSelectedCountries() const;
    void clearLtSelectState();
    // Stores the state and the selected countries, then posts strCalendarFilter.
    void saveFilterCountry();
    // The variety at index of class A (isA) or B becomes the one selection and is stored;
    // replaces, never toggles. Posts nothing: the caller announces it.
    void changeType(bool isA, int index);
    void judgmentAOrBType();

    // Compatibility names of the flash feed's variety selector.
    [[nodiscard]] const QList<qint64>& selectedCodes() const { return typeABList; }
    [[nodiscard]] static qint64 codeOf(bool isA, int index) { return isA ? index + 1 : index + 101; }
    [[nodiscard]] static bool isKnownCode(qint64 code)
    {
        return (code >= 1 && code <= kListA.size()) || (code >= 101 && code < 101 + kListB.size());
    }

    // Reads the stored choices again (after the settings store changed under it).
    void reload();

    // Importance filter, read from the settings store at each use.
    [[nodiscard]] static QList<qint64> storedStarLevels();
    [[nodiscard]] static bool storedMajorOnly();

private:
    CalendarFilterManager();
};

} // namespace app
