/*
 * Declares a panel of fixed height that lists bookmark folders and reports the id and name of the
 * one tapped. A fetch fills the folder list or sets the error, and the rows are rebuilt from the
 * result. The getters read that state without starting a fetch.
 */
#pragma once

#include "app/newsservices/bookmarkmodels.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace app {

// "添加到文件夹": the real folders; a tap picks one.
class BookmarkFolderPickerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 460;
    explicit BookmarkFolderPickerPanel(std::function<void(qint64 id, QString name)> onPicked, QWidget* parent = nullptr);

    void _loadFolders();
    void _pick(int index);
    [[nodiscard]] const QList<BookmarkFolderModel>& folders() const { return m_folders; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] std::optional<QString> error() const { return m_error; }
    [[nodiscard]] QWidget* rowWidget(int index) const { return m_rows.value(index); }
    [[nodiscard]] QString rowIcon(int index) const;

private:
    void rebuild();
    std::function<void(qint64, QString)> m_onPicked;
    bool m_loading = false;
    bool m_inFlight = false;
    std::optional<QString> m_error;
    QList<BookmarkFolderModel> m_folders;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    // One entry per folder in the order of m_folders, or none during loading and after a failure.
    QList<QWidget*> m_rows;
};

} // namespace app
