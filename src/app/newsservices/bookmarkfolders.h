#pragma once

#include <QList>
#include <QObject>
#include <QWidget>
#include <functional>

namespace app {

// The right end of a bookmark popup's title bar: "创建", and "编辑" when asked for.
class FlashBookmarkFolderActionBar : public QWidget {
    Q_OBJECT
public:
    explicit FlashBookmarkFolderActionBar(bool withEdit, QWidget* parent = nullptr);

    void _onCreateFolder();
    void _onEditFolder();
    [[nodiscard]] QWidget* createAction() const { return m_create; }
    [[nodiscard]] QWidget* editAction() const { return m_edit; }

    // The edit panel's folder calls: deletes one after another, then one folder fetch.
    static void deleteFolders(QList<qint64> ids, QObject* context, std::function<void(bool ok)> done);
    static void renameFolder(qint64 id, const QString& name, QObject* context, std::function<void(bool ok)> done);

private:
    QWidget* m_create = nullptr;
    QWidget* m_edit = nullptr;
};

} // namespace app
