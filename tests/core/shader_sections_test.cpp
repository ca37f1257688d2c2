/*
 * Checks how one shader text is cut into per-stage sources at its header lines. A table row pairs
 * a text with the sections it should give, and a single parameterized body runs
 * splitShaderSections on the text and compares count, stage and source in order. The rows cover
 * header spelling, line ends, repeated stages and text that belongs to no stage. They share no
 * state, so they can run in any order.
 */
#include "engine/gfx/shader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qel::gfx::ShaderSection;
using qel::gfx::ShaderStage;
using qel::gfx::splitShaderSections;

struct Expected {
    ShaderStage stage;
    std::string source;
};

struct SectionCase {
    const char* what;
    std::string text;
    // An empty list means the text yields no section at all, as for a lone header or an empty
    // text.
    std::vector<Expected> sections;
};

class ShaderSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ShaderSections, SplitsAsTheLoaderCompiles) {
    const SectionCase& c = GetParam();
    const std::vector<ShaderSection> got = splitShaderSections(c.text);
    // A wrong count must end the test here, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(got.size(), c.sections.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].stage, c.sections[i].stage) << c.what << " section " << i;
        EXPECT_EQ(got[i].source, c.sections[i].source) << c.what << " section " << i;
    }
}

constexpr ShaderStage V = ShaderStage::Vertex;
constexpr ShaderStage G = ShaderStage::Geometry;
constexpr ShaderStage F = ShaderStage::Fragment;

// A header followed by another header still opens a section, so V gets an empty source; a header
// with nothing after it opens none. That is why "!vertex\n!fragment\nc\n" gives two sections and
// "!vertex\n" gives zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShaderSections,
    ::testing::Values(
        SectionCase{"two stages, lines kept whole",
                    "!vertex\nvoid main() {\n}\n!fragment\nout;\n",
                    {{V, "void main() {\n}\n"}, {F, "out;\n"}}},
        SectionCase{"text before the first header is skipped",
                    "comment line\n\n!vertex\na\n!fragment\nb\n",
                    {{V, "a\n"}, {F, "b\n"}}},
        SectionCase{
            "further text on a header line", "!vertex shader of the world\na\n", {{V, "a\n"}}},
        SectionCase{"all three stages",
                    "!vertex\na\n!geometry\nb\n!fragment\nc\n",
                    {{V, "a\n"}, {G, "b\n"}, {F, "c\n"}}},
        SectionCase{"a '!' line naming no stage ends the section and is skipped",
                    "!vertex\na\n!note\nskipped\n!fragment\nc\n",
                    {{V, "a\n"}, {F, "c\n"}}},
        SectionCase{"headers are case-sensitive", "!Vertex\na\n!fragment\nc\n", {{F, "c\n"}}},
        SectionCase{
            "a header on the last line opens nothing", "!vertex\na\n!fragment\n", {{V, "a\n"}}},
        SectionCase{
            "a header without a line end on the last line", "!vertex\na\n!fragment", {{V, "a\n"}}},
        SectionCase{"the last line needs no line end", "!fragment\nx", {{F, "x"}}},
        SectionCase{"CRLF line ends stay in the source", "!vertex\r\na\r\n", {{V, "a\r\n"}}},
        SectionCase{"a header right after a header gives an empty section",
                    "!vertex\n!fragment\nc\n",
                    {{V, ""}, {F, "c\n"}}},
        SectionCase{"a repeated stage appears twice, in order",
                    "!vertex\na\n!vertex\nb\n",
                    {{V, "a\n"}, {V, "b\n"}}},
        SectionCase{"only a header", "!vertex\n", {}}, SectionCase{"empty text", "", {}}));

} // namespace
