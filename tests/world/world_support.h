// Test support for the world model: the generated sprite atlas loaded through a content manager
// of the test's own, without its sheet texture (so no GL context is needed), and small entities.
#pragma once

#include "engine/content.h"
#include "engine/file_io.h"
#include "engine/gfx/atlas.h"
#include "engine/log.h"
#include "tests/support/fs_fixture.h"
#include "world/entity.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wtest {

// Mounts only the generated "sprites/sprites.atlas": the sheet is left out, so the atlas loads
// headless with an empty texture handle.
class AtlasTest : public qtest::FsTest {
protected:
    void SetUp() override {
        qtest::FsTest::SetUp();
        auto bytes = qel::readFile("sprites/sprites.atlas");
        ASSERT_TRUE(bytes.has_value()) << "the generated atlas is missing";
        const std::string archive = std::string(QORVA_CONTENT_DIR) + "/sprites.epk";
        ASSERT_NE(PHYSFS_unmount(archive.c_str()), 0);
        const std::filesystem::path dir = dataHome / "atlas-only";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "sprites.atlas", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
        ASSERT_NE(PHYSFS_mount(dir.c_str(), "sprites", 0), 0);
        content = std::make_unique<qel::ContentManager>();
        atlas = content->get<qel::Atlas>("sprites/sprites.atlas");
        ASSERT_TRUE(atlas) << "the atlas did not load";
        logStart = Log::instance()->lines().size();
    }
    // The manager and the handle go with the fixture object, after the members of derived
    // fixtures (sprites, scenes) have given their references back.

    // Log lines written since SetUp (the log keeps the last 200).
    std::vector<std::string> newLogLines() const { return qtest::logLinesSince(logStart); }

    const qel::Atlas::Animation& animation(const std::string& path) const {
        const qel::Atlas::Animation* found = atlas->getAnimation(path);
        EXPECT_NE(found, nullptr) << path;
        static const qel::Atlas::Animation none;
        return found ? *found : none;
    }

    std::unique_ptr<qel::ContentManager> content;
    qel::ContentHandle<qel::Atlas> atlas;
    std::size_t logStart = 0;
};

// An actor that records the calls it gets, in order.
class ProbeActor : public Actor {
public:
    ProbeActor(float x = 0.0f, float y = 0.0f, std::vector<std::string>* journal = nullptr)
        : Actor(x, y), journal(journal) {}

    void init() override { note("init"); }
    void onRemove() override {
        ++removeCalls;
        note("onRemove");
    }
    void preUpdate() override {
        Actor::preUpdate();
        note("preUpdate");
    }
    void update(double dt) override {
        Actor::update(dt);
        note("update");
        if (onUpdate)
            onUpdate(*this);
    }
    void onRespawn() override {
        ++respawnCalls;
        note("onRespawn");
    }

    void note(const std::string& what) {
        if (journal)
            journal->push_back(tag + what);
    }

    std::vector<std::string>* journal;
    std::string tag;
    std::function<void(ProbeActor&)> onUpdate;
    int removeCalls = 0;
    int respawnCalls = 0;
};

} // namespace wtest
