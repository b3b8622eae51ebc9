#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace app {

struct NewsModel;

// Which edition a plus member reads: the enhanced one carries the plus-exclusive items.
class PlusEditionMag : public QObject {
    Q_OBJECT
public:
    static PlusEditionMag& instance();

    [[nodiscard]] static bool isEnhancedEdition();
    [[nodiscard]] bool uiShowEnhancedEdition() const { return m_choice.value_or(isEnhancedEdition()); }
    [[nodiscard]] std::optional<bool> choice() const { return m_choice; }
    [[nodiscard]] bool shouldSuppressPlusUserFacing(const NewsModel& item) const;
    [[nodiscard]] bool shouldSuppressPlusFromList(const NewsModel& item) const;
    void setUiShowEnhancedEdition(bool v);
    void resetOnLogout();
    void resetForTests() { m_choice.reset(); }

private:
    std::optional<bool> m_choice;
};

// The plus teaser text of the top bar (message 1005).
class PlusTopFlashMag : public QObject {
    Q_OBJECT
public:
    static PlusTopFlashMag& instance();
    [[nodiscard]] const QString& text() const { return m_text; }
    void update(const QString& text);

private:
    QString m_text;
};

} // namespace app
