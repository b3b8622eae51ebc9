/*
 * Checks what a user meets when saving an image: the folder the save dialog starts in and the
 * language of the toolkit's own texts.
 */
#include "uikit/imagecacheutil.h"
#include "uikit/toolkittranslations.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(SaveDialog, OpensInThePicturesFolderOrHome)
{
    testkit::ScopedTestDirs dirs;
    EXPECT_EQ(app::ImageSaveUtil::startFolder(), QDir::homePath()) << "no pictures folder yet";
    // Creating the folder between two calls must change the answer, so startFolder has to look at
    // the disk each time.
    ASSERT_TRUE(QDir(dirs.home()).mkpath(QStringLiteral("Pictures")));
    EXPECT_EQ(app::ImageSaveUtil::startFolder(), dirs.home() + QStringLiteral("/Pictures"));
    EXPECT_NE(app::ImageSaveUtil::startFolder(), QDir::currentPath());
}

// The save dialog, message boxes and text-field menus speak the app's language.
TEST(SaveDialog, ToolkitDialogsAreInChinese)
{
    ASSERT_TRUE(app::installToolkitTranslations(qApp)) << "Debian package qt6-translations-l10n";
    const QString saveAs = QCoreApplication::translate("QFileDialog", "Save As");
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    // Destroying a QTranslator also uninstalls it, so both strings are read first and later tests
    // get the English sources back.
    qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
    EXPECT_NE(saveAs, QStringLiteral("Save As"));
    EXPECT_NE(cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As")) << "left as found";
}
