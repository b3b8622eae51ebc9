/*
 * Checks the SDL sound manager against the real mixer library, and without it. Effects run on
 * mixer channels and may overlap, while music has one channel of its own that takes a file path,
 * or an empty path for the built-in piece. The embedded sounds are loaded once and reused, which
 * assetLoads() makes visible. When a library or an asset is missing, calls do nothing instead of
 * failing.
 */
#include "sdl2/soundmgr.h"

#include "testenv.h"
#include "wavfixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

using sdl2::SoundMgr;

// The tests run with SDL_AUDIODRIVER=dummy: a real mixer and a real audio thread, no card.
TEST(SoundMgr, ChimeAssetIsEmbedded)
{
    QFile chime(QStringLiteral(":/assets/sound/4.ogg"));
    ASSERT_TRUE(chime.open(QIODevice::ReadOnly));
    // Every Ogg stream begins with these four bytes, so this catches an empty or wrong resource.
    EXPECT_TRUE(chime.peek(4) == "OggS");
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/sound/.ogg"))) << "the built-in music";
}

TEST(SoundMgr, ChimePlaysThroughTheMixerAndIsDecodedOnce)
{
    // With another driver the test would depend on the sound card of the machine.
    ASSERT_EQ(qgetenv("SDL_AUDIODRIVER"), QByteArray("dummy"));
    SoundMgr mgr;
    ASSERT_TRUE(mgr.isAvailable()) << mgr.unavailableReason().toStdString();
    EXPECT_EQ(mgr.playingChannels(), 0);
    mgr.playEffect();
    EXPECT_EQ(mgr.playingChannels(), 1);
    mgr.playEffect(); // a second chime overlaps on another channel
    EXPECT_EQ(mgr.playingChannels(), 2);
    // Two plays, one load: the second chime reuses the decoded data.
    EXPECT_EQ(mgr.assetLoads(), 1);
    // The chime is under a second long: the channels fall silent by themselves.
    QTRY_COMPARE_WITH_TIMEOUT(mgr.playingChannels(), 0, 10000);
}

TEST(SoundMgr, MusicChannel)
{
    testkit::ScopedTestDirs dirs;
    SoundMgr mgr;
    ASSERT_TRUE(mgr.isAvailable());

    mgr.playWarn(dirs.root() + QStringLiteral("/missing.ogg"));
    EXPECT_FALSE(mgr.isMusicPlaying());

    const QString garbage = dirs.root() + QStringLiteral("/garbage.ogg");
    // 4000 equal bytes under an .ogg name: the file opens, but no decoder accepts it.
    ASSERT_TRUE(wavfixture::save(garbage, QByteArray(4000, '\x13')));
    mgr.playWarn(garbage);
    EXPECT_FALSE(mgr.isMusicPlaying()) << "undecodable music plays nothing";

    const QString wav = dirs.root() + QStringLiteral("/tone.wav");
    ASSERT_TRUE(wavfixture::save(wav, wavfixture::pcm(22050, 1, 16, 0.3)));
    mgr.playWarn(wav);
    EXPECT_TRUE(mgr.isMusicPlaying());
    mgr.pauseMusic();
    EXPECT_TRUE(mgr.isMusicPlaying()) << "paused music still counts as playing";
    mgr.resumeMusic();
    mgr.haltAndFreeCustomMusic();
    EXPECT_FALSE(mgr.isMusicPlaying());

    mgr.playWarn(QString()); // the built-in music from the embedded asset
    EXPECT_TRUE(mgr.isMusicPlaying());
    mgr.haltAndFreeCustomMusic();
    mgr.playWarn(QString());
    // Halting between the two plays frees custom music only, so the built-in piece survives and is
    // not loaded again.
    EXPECT_EQ(mgr.assetLoads(), 1) << "the built-in music is opened once";
    mgr.haltAndFreeCustomMusic();
}

TEST(SoundMgr, MissingLibraryPlaysNothing)
{
    // The library name can't be resolved, so each call below has to cope without SDL.
    SoundMgr mgr(QStringLiteral("libSDL2-does-not-exist.so.0"));
    EXPECT_FALSE(mgr.isAvailable());
    EXPECT_FALSE(mgr.unavailableReason().isEmpty());
    mgr.playEffect();
    mgr.playWarn(QString());
    EXPECT_FALSE(mgr.isMusicPlaying());
    EXPECT_EQ(mgr.playingChannels(), 0);
    EXPECT_TRUE(mgr.devices().isEmpty());
}

TEST(SoundMgr, MissingChimeAssetIsLoggedNotFatal)
{
    // The last argument replaces the asset loader with one that returns no bytes. The mixer still
    // opens; only the chime has nothing to play.
    SoundMgr mgr(QString::fromLatin1(sdl2::SdlApi::kSdlLibrary), QString::fromLatin1(sdl2::SdlApi::kMixerLibrary),
                 [](const QString&) { return QByteArray(); });
    ASSERT_TRUE(mgr.isAvailable());
    mgr.playEffect();
    EXPECT_EQ(mgr.playingChannels(), 0);
}
