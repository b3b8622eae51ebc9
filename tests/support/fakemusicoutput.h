#pragma once

#include "sdl2/audioplayer.h"

#include <QFileInfo>
#include <QStringList>

namespace testsupport {

// The music channel under the test's control: a file "plays" until the test ends it.
class FakeMusicOutput final : public sdl2::MusicOutput {
public:
    bool playing = false;
    QStringList played;
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    void playWarn(const QString& path) override
    {
        played << QFileInfo(path).fileName();
        playing = true;
    }
    void haltAndFreeCustomMusic() override { playing = false; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    bool isMusicPlaying() const override { return playing; }
};

} // namespace testsupport
