#pragma once

#include <QWidget>

class QAbstractButton;
class QScrollArea;

namespace app {

class OverlayDialog;
class UpdateChecker;

// The update dialog's card: the release of the cached version record, or a notice that
// there is none. It reads the record when built and closes only through its own buttons.
class UpdatePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 414;
    static constexpr int kHeight = 414;
    static constexpr int kNoRecordHeight = 200;
    static constexpr int kNotesHeight = 120;

    explicit UpdatePage(UpdateChecker* checker = nullptr, QWidget* parent = nullptr);

    // In a modal over a black 50 % barrier that a tap does not close.
    static OverlayDialog* open(QWidget* context, UpdateChecker* checker = nullptr);

    [[nodiscard]] bool hasRecord() const { return m_hasRecord; }
    [[nodiscard]] QAbstractButton* button(const QString& text) const;
    [[nodiscard]] QWidget* closeIcon() const { return m_close; }
    [[nodiscard]] QScrollArea* notesArea() const { return m_notes; }

    // "抢先体验": where the platform has no installer the release's address opens in the
    // browser (http and https only); elsewhere the installer road of the checker.
    void onPressUpdate();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildRelease();
    void buildNoRecord();
    void closeDialog();

    UpdateChecker* m_checker;
    bool m_hasRecord = false;
    QWidget* m_close = nullptr;
    QScrollArea* m_notes = nullptr;
};

} // namespace app
