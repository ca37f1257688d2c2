// The generated atlas with its sheet decoded and every animation by its full path, for the tests
// that look at the drawn pictures.
#pragma once

#include "engine/file_io.h"
#include "engine/gfx/atlas.h"
#include "tests/support/fs_fixture.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <stb_image.h>

#include <map>
#include <string>
#include <vector>

namespace atlastest {

// Every animation below a folder by its path ("Folder/Sub/Name").
inline void flatten(const std::string& prefix, const qel::Atlas::Folder& folder,
                    std::map<std::string, const qel::Atlas::Animation*>& out) {
    for (const qel::Atlas::Animation& a : folder.animations)
        out[prefix + folder.name + "/" + a.name] = &a;
    for (const qel::Atlas::Folder& sub : folder.subfolders)
        flatten(prefix + folder.name + "/", sub, out);
}

class GeneratedSheet : public qtest::FsTest {
protected:
    void SetUp() override {
        qtest::FsTest::SetUp();
        PHYSFS_File* file = PHYSFS_openRead("sprites/sprites.atlas");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(atlas.load(file));
        PHYSFS_close(file);
        const auto png = qel::readFile("sprites/" + atlas.textureName);
        ASSERT_TRUE(png.has_value());
        int n = 0;
        stbi_uc* pixels = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &sheetW,
                                                &sheetH, &n, 4);
        ASSERT_NE(pixels, nullptr);
        sheet.assign(pixels, pixels + static_cast<std::size_t>(sheetW) * sheetH * 4);
        stbi_image_free(pixels);
        for (const qel::Atlas::Animation& a : atlas.animations)
            all[a.name] = &a;
        for (const qel::Atlas::Folder& folder : atlas.folders)
            flatten("", folder, all);
    }

    qel::Atlas atlas;
    std::map<std::string, const qel::Atlas::Animation*> all; // by path
    std::vector<unsigned char> sheet;                        // RGBA, top row first
    int sheetW = 0, sheetH = 0;
};

} // namespace atlastest
