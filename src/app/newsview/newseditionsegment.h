#pragma once

#include "uikit/widgets/basestate.h"

#include <QWidget>

namespace app {

// The pill that switches the flash feed between "普通版" and "增强版". Leaving the enhanced
// edition asks first; a non-member's "增强版" offers the plus membership instead.
class NewsEditionSegment : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static inline const QString kConfirmMessage = QStringLiteral("普通版将会缺少精选PLUS快讯和专业解读，确定要\n切换吗？");

    explicit NewsEditionSegment(QWidget* parent = nullptr);
    ~NewsEditionSegment() override;

    [[nodiscard]] static bool _isEnhanced();
    void _onTapEnhancedEdition();
    void _onTapNormalEdition();

    [[nodiscard]] QRect normalChip() const;
    [[nodiscard]] QRect enhancedChip() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    BaseState m_state;
    bool m_asking = false; // the confirmation is open
};

} // namespace app
