// One-shots, the voice pool, instance limits and controllable instances on a running engine
// (SDL's dummy audio driver: FAudio mixes in real time but nothing is heard).
#include "audio_test_util.h"
#include "engine/log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace audiotest;

class PlaybackTest : public AudioFsTest {
protected:
    void SetUp() override {
        AudioFsTest::SetUp();
        // 10 ms: ends almost at once. 5 s: still playing whenever the test looks.
        putWav("audio/short.wav", constantWav(1, 22050, 220, 3000));
        putWav("audio/short-b.wav", constantWav(1, 22050, 220, -3000));
        putWav("audio/short-44k.wav", constantWav(1, 44100, 441, 3000));
        putWav("audio/long.wav", constantWav(1, 22050, 22050 * 5, 3000));
        putWav("audio/long-stereo.wav", constantWav(2, 22050, 22050 * 5, 3000));
        putWav("audio/short-ext.wav",
               riff({chunk("fmt ", fmtExtensible(2, 22050)),
                     chunk("data", samples16(std::vector<std::int16_t>(440, 100)))}));
        ASSERT_TRUE(audio.init());
    }
    void TearDown() override {
        audio.shutdown();
        AudioFsTest::TearDown();
    }

    // Waits for every one-shot to report its end, then reaps.
    void settle() {
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& [path, sound] : audio.sounds)
                if (sound->liveCount.load() != 0)
                    return false;
            return true;
        }));
        ASSERT_TRUE(waitUntil([&] {
            audio.reapFinishedVoices();
            return audio.activeVoices.empty();
        }));
    }

    std::uint32_t sourceVoiceCount() {
        FAudioPerformanceData data{};
        FAudio_GetPerformanceData(audio.engine, &data);
        return data.TotalSourceVoiceCount;
    }

    AudioSystem audio;
};

TEST_F(PlaybackTest, OneShotEndsIsReapedAndPooled) {
    Sound* sound = audio.getSound("audio/short.wav");
    sound->play(AudioBus::Effects, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(audio.activeVoices.size(), 1u);
    FAudioSourceVoice* voice = audio.activeVoices.front().voice;
    EXPECT_EQ(audio.activeVoices.front().formatKey, audioFormatKey(sound->format, 0));

    ASSERT_TRUE(waitUntil([&] { return sound->liveCount.load() == 0 && audio.reapPending(); }));
    audio.reapFinishedVoices();
    EXPECT_TRUE(audio.activeVoices.empty());
    ASSERT_EQ(audio.voicePool.size(), 1u);
    EXPECT_EQ(audio.voicePool.begin()->second, voice);
    EXPECT_FALSE(audio.reapPending());

    // The next one-shot of that key takes the idle voice instead of making one.
    const std::uint32_t voices = sourceVoiceCount();
    audio.getSound("audio/short-b.wav")->play(AudioBus::Effects, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(audio.activeVoices.size(), 1u);
    EXPECT_EQ(audio.activeVoices.front().voice, voice);
    EXPECT_TRUE(audio.voicePool.empty());
    EXPECT_EQ(sourceVoiceCount(), voices);
    settle();
}

TEST_F(PlaybackTest, PooledVoicesAreNeverSharedAcrossBusesOrRates) {
    Sound* sound = audio.getSound("audio/short.wav");
    sound->play(AudioBus::Effects, 1, 0, 0);
    settle();
    ASSERT_EQ(audio.voicePool.size(), 1u);
    FAudioSourceVoice* effectsVoice = audio.voicePool.begin()->second;

    sound->play(AudioBus::Interface, 1, 0, 0); // same format, other bus
    audio.getSound("audio/short-44k.wav")->play(AudioBus::Effects, 1, 0, 0); // other rate
    ASSERT_EQ(audio.activeVoices.size(), 2u);
    for (const AudioSystem::ActiveVoice& entry : audio.activeVoices)
        EXPECT_NE(entry.voice, effectsVoice);
    EXPECT_EQ(audio.voicePool.size(), 1u);
    settle();
    EXPECT_EQ(audio.voicePool.size(), 3u);

    // A voice of an unkeyed format (extensible) is fresh every time and destroyed when done.
    Sound* ext = audio.getSound("audio/short-ext.wav");
    ASSERT_TRUE(ext->playable());
    ext->play(AudioBus::Effects, 1, 0, 0);
    ASSERT_EQ(audio.activeVoices.size(), 1u);
    EXPECT_EQ(audio.activeVoices.front().formatKey, 0u);
    const std::uint32_t before = sourceVoiceCount();
    settle();
    EXPECT_EQ(audio.voicePool.size(), 3u);
    EXPECT_EQ(sourceVoiceCount(), before - 1);
}

TEST_F(PlaybackTest, InstanceLimitStealsTheOldestOrDiscards) {
    Sound* sound = audio.getSound("audio/long.wav");
    sound->instanceLimit = 1;

    // Policy 1: the second play cuts the first off.
    sound->play(AudioBus::Effects, 1, 0, 0);
    FAudioSourceVoice* first = audio.activeVoices.front().voice;
    sound->play(AudioBus::Effects, 1, 0, 0);
    ASSERT_EQ(audio.activeVoices.size(), 2u);
    FAudioSourceVoice* second = audio.activeVoices.back().voice;
    EXPECT_NE(first, second);
    EXPECT_TRUE(audio.activeVoices.front().stolen);
    // The cut-off copy fades out, then reports its end (the game reaps every step) and goes back
    // to the pool; the new one plays on.
    ASSERT_TRUE(waitUntil([&] {
        audio.reapFinishedVoices();
        return sound->liveCount.load() == 1;
    }));
    ASSERT_TRUE(waitUntil([&] {
        audio.reapFinishedVoices();
        return audio.activeVoices.size() == 1;
    }));
    EXPECT_EQ(audio.activeVoices.front().voice, second);
    ASSERT_TRUE(waitUntil([&] { return currentBuffer(second) == sound; }));
    EXPECT_EQ(audio.voicePool.size(), 1u);

    // A third play steals the second, and the pooled first voice serves it.
    sound->play(AudioBus::Effects, 1, 0, 0);
    EXPECT_EQ(audio.activeVoices.back().voice, first);
    ASSERT_TRUE(waitUntil([&] {
        audio.reapFinishedVoices();
        return audio.activeVoices.size() == 1 && sound->liveCount.load() == 1;
    }));

    // Policy 0: further plays are discarded while one copy lives.
    sound->limitPolicy = 0;
    sound->play(AudioBus::Effects, 1, 0, 0);
    sound->play(AudioBus::Effects, 1, 0, 0);
    EXPECT_EQ(audio.activeVoices.size(), 1u);
    EXPECT_EQ(sound->liveCount.load(), 1);
    EXPECT_EQ(audio.activeVoices.front().voice, first);
}

TEST_F(PlaybackTest, PitchIsAFrequencyRatio) {
    Sound* sound = audio.getSound("audio/long.wav");
    struct Case {
        float pitch, ratio;
    };
    const Case cases[] = {{0.0f, 1.0f},   {1.0f, 2.0f}, {-1.0f, 0.5f}, {0.5f, std::sqrt(2.0f)},
                          {-2.0f, 0.25f}, {1.5f, 2.0f}}; // voices top out at one octave up
    for (const Case& c : cases) {
        sound->play(AudioBus::Effects, 1, c.pitch, 0);
        float ratio = 0;
        FAudioSourceVoice_GetFrequencyRatio(audio.activeVoices.back().voice, &ratio);
        EXPECT_FLOAT_EQ(ratio, c.ratio) << "one-shot pitch " << c.pitch;

        std::unique_ptr<SoundInstance> instance = sound->createInstance(AudioBus::Music);
        instance->pitch = c.pitch;
        instance->play(false);
        ASSERT_NE(instance->voice, nullptr);
        FAudioSourceVoice_GetFrequencyRatio(instance->voice, &ratio);
        EXPECT_FLOAT_EQ(ratio, c.ratio) << "instance pitch " << c.pitch;
    }
}

TEST_F(PlaybackTest, PauseResumeAndStop) {
    Sound* sound = audio.getSound("audio/long.wav");
    std::unique_ptr<SoundInstance> instance = sound->createInstance(AudioBus::Music);
    std::unique_ptr<SoundInstance> clock = sound->createInstance(AudioBus::Music);
    clock->play(true);
    instance->play(true);
    ASSERT_EQ(instance->state, SoundInstance::Playing);
    ASSERT_TRUE(waitUntil([&] { return samplesPlayed(instance->voice) > 0; }));

    instance->pause();
    EXPECT_EQ(instance->state, SoundInstance::Paused);
    // The voice fades out for a few milliseconds, then halts at a reap.
    ASSERT_TRUE(waitUntil([&] {
        audio.reapFinishedVoices();
        return audio.fadingVoices.empty();
    }));
    const std::uint64_t held = samplesPlayed(instance->voice);
    // While another voice advances by a good stretch, the paused one stays where it was.
    const std::uint64_t clockStart = samplesPlayed(clock->voice);
    ASSERT_TRUE(waitUntil([&] { return samplesPlayed(clock->voice) > clockStart + 2000; }));
    EXPECT_EQ(samplesPlayed(instance->voice), held);
    EXPECT_EQ(buffersQueued(instance->voice), 1u);

    instance->resume();
    EXPECT_EQ(instance->state, SoundInstance::Playing);
    ASSERT_TRUE(waitUntil([&] { return samplesPlayed(instance->voice) > held; }));

    instance->stop();
    EXPECT_EQ(instance->state, SoundInstance::Stopped);
    ASSERT_TRUE(waitUntil([&] {
        audio.reapFinishedVoices();
        return buffersQueued(instance->voice) == 0;
    }));
    FAudioSourceVoice* voice = instance->voice;
    instance->play(false); // the voice stays with the instance
    EXPECT_EQ(instance->voice, voice);
    EXPECT_EQ(buffersQueued(voice), 1u);

    // Resume and pause do nothing in the wrong state.
    instance->resume();
    EXPECT_EQ(instance->state, SoundInstance::Playing);
    instance->stop();
    instance->pause();
    EXPECT_EQ(instance->state, SoundInstance::Stopped);
}

TEST_F(PlaybackTest, PlayingAgainNeverPilesUpBuffers) {
    Sound* sound = audio.getSound("audio/long.wav");
    std::unique_ptr<SoundInstance> music = sound->createInstance(AudioBus::Music);
    music->play(true);
    ASSERT_TRUE(waitUntil([&] { return samplesPlayed(music->voice) > 1000; }));
    // The menu music is asked to play again and again: it goes on undisturbed.
    for (int i = 0; i < 100; ++i)
        music->play(true);
    EXPECT_EQ(buffersQueued(music->voice), 1u);
    EXPECT_GT(samplesPlayed(music->voice), 1000u);

    // A one-shot instance played again starts over with a single buffer.
    std::unique_ptr<SoundInstance> punch = sound->createInstance(AudioBus::Effects);
    for (int i = 0; i < 100; ++i)
        punch->play(false);
    EXPECT_EQ(punch->state, SoundInstance::Playing);
    ASSERT_TRUE(waitUntil([&] { return buffersQueued(punch->voice) == 1; }));
}

TEST_F(PlaybackTest, InstancesCanBeDestroyedWhilePlayingOrOutliveTheirSound) {
    Sound* sound = audio.getSound("audio/long-stereo.wav");
    const std::uint32_t voices = sourceVoiceCount();
    std::unique_ptr<SoundInstance> a = sound->createInstance(AudioBus::Music);
    std::unique_ptr<SoundInstance> b = sound->createInstance(AudioBus::Effects);
    a->pan = -1.0f;
    a->play(true);
    b->play(false);
    EXPECT_EQ(sound->instances.size(), 2u);
    EXPECT_EQ(sourceVoiceCount(), voices + 2);

    a.reset(); // its voice goes once it has faded out
    ASSERT_TRUE(waitUntil([&] {
        audio.reapFinishedVoices();
        return sourceVoiceCount() == voices + 1;
    }));
    EXPECT_TRUE(audio.fadingVoices.empty());
    ASSERT_EQ(sound->instances.size(), 1u);
    EXPECT_EQ(sound->instances.front(), b.get());

    // The scene's music tracks leave the cache while an instance is still held.
    // b played over hands its old voice over to fade out; the unload takes that one too.
    b->play(false);
    ASSERT_EQ(audio.fadingVoices.size(), 1u);
    sound->play(AudioBus::Effects, 1, 0, 0);
    EXPECT_TRUE(audio.unloadSound("audio/long-stereo.wav"));
    EXPECT_TRUE(audio.fadingVoices.empty());
    EXPECT_TRUE(audio.activeVoices.empty());
    EXPECT_EQ(b->sound, nullptr);
    EXPECT_EQ(b->voice, nullptr);
    b->play(true);
    b->stop();
    EXPECT_EQ(sourceVoiceCount(), voices);
}

TEST_F(PlaybackTest, VolumesReachTheirVoices) {
    auto volumeOf = [](FAudioVoice* voice) {
        float v = -1;
        FAudioVoice_GetVolume(voice, &v);
        return v;
    };
    audio.setMasterVolume(0.5f);
    audio.setMusicVolume(0.25f);
    audio.setSoundVolume(2.0f);
    audio.setGateVolume(0.0f);
    EXPECT_FLOAT_EQ(volumeOf(audio.master), 0.5f);
    EXPECT_FLOAT_EQ(volumeOf(audio.musicSubmix), 0.25f);
    EXPECT_FLOAT_EQ(volumeOf(audio.effectsSubmix), 1.0f);
    EXPECT_FLOAT_EQ(audio.appliedGateVolume(), 0.0f);
    EXPECT_FLOAT_EQ(volumeOf(audio.interfaceSubmix), 1.0f);

    // Stored volumes are applied when the engine is made again.
    audio.setMusicVolume(0.6f);
    ASSERT_TRUE(audio.init());
    EXPECT_FLOAT_EQ(volumeOf(audio.master), 0.5f);
    EXPECT_FLOAT_EQ(volumeOf(audio.musicSubmix), 0.6f);
    EXPECT_FLOAT_EQ(audio.appliedGateVolume(), 0.0f);

    std::unique_ptr<SoundInstance> instance =
        audio.getSound("audio/long.wav")->createInstance(AudioBus::Music);
    instance->play(true);
    instance->setVolume(0.3f);
    EXPECT_FLOAT_EQ(volumeOf(instance->voice), 0.3f);
}

TEST_F(PlaybackTest, ShutdownReleasesTheEngineAndItsDevice) {
    std::unique_ptr<SoundInstance> music =
        audio.getSound("audio/long.wav")->createInstance(AudioBus::Music);
    music->play(true);
    audio.getSound("audio/long.wav")->play(AudioBus::Effects, 1, 0, 0);

    audio.shutdown();
    EXPECT_EQ(audio.engine, nullptr);
    EXPECT_EQ(audio.master, nullptr);
    EXPECT_TRUE(audio.sounds.empty());
    EXPECT_TRUE(audio.activeVoices.empty());
    EXPECT_EQ(music->sound, nullptr);
    // FAudio gave SDL's audio subsystem back: SDL can quit after this without a live device.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(Log::instance()->lines().back(), "Shutting down audio engine.\n");

    audio.shutdown(); // a second shutdown does nothing
    Sound* later = audio.getSound("audio/short.wav");
    later->play(AudioBus::Effects, 1, 0, 0); // no engine: nothing plays
    EXPECT_TRUE(audio.activeVoices.empty());
    ASSERT_TRUE(audio.init());
    later = audio.getSound("audio/short.wav");
    later->play(AudioBus::Effects, 1, 0, 0);
    EXPECT_EQ(audio.activeVoices.size(), 1u);
    settle();
}

TEST_F(PlaybackTest, InitLogsTheDeviceInUtf8) {
    ASSERT_TRUE(audio.init());
    std::string adapter;
    for (const std::string& line : Log::instance()->lines())
        if (line.rfind("Audio Adapter 0: ", 0) == 0)
            adapter = line;
    ASSERT_FALSE(adapter.empty());
    // Valid UTF-8 all through (a raw UTF-16 name would show NULs or stray bytes).
    for (std::size_t i = 0; i < adapter.size();) {
        const unsigned char c = static_cast<unsigned char>(adapter[i]);
        const int extra = c < 0x80         ? 0
                          : (c >> 5) == 6  ? 1
                          : (c >> 4) == 14 ? 2
                          : (c >> 3) == 30 ? 3
                                           : -1;
        ASSERT_GE(extra, 0) << adapter;
        ASSERT_NE(c, 0);
        for (int k = 1; k <= extra; ++k)
            ASSERT_EQ(static_cast<unsigned char>(adapter[i + k]) >> 6, 2) << adapter;
        i += static_cast<std::size_t>(extra) + 1;
    }
    EXPECT_TRUE(qtest::logContains("- SamplesPerSec: "));
    EXPECT_GT(audio.outputChannels, 0u);
    EXPECT_GT(audio.outputSampleRate, 0u);
}

} // namespace
