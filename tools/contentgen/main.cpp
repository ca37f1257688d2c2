// qorva_contentgen [--contact-sheet FILE.png [--only PREFIX,...]] <assets dir> <content dir>:
// writes the whole content tree; with --contact-sheet also one PNG showing every sprite
// animation's frames and path (with --only, those whose path starts with one of the prefixes).
// qorva_contentgen --unrounded-effects <assets dir> <folder>: writes only each effect's render
// before it is rounded to 16 bits, for the checks that compare the effect files with it.
#include "generator.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace contentgen {
namespace {

// name is kept as a bare pointer, so the text it points to must outlive the run, as a string
// literal does.
struct Step {
    const char* name;
    int order;
    StepFn fn;
};

// A function-local static is built on first use. Registrations made by static objects of other
// source files run before main in no fixed order, and the first of them still finds a list.
std::vector<Step>& steps() {
    static std::vector<Step> list;
    return list;
}

} // namespace

StepRegistration::StepRegistration(const char* name, int order, StepFn fn) {
    steps().push_back({name, order, fn});
}

void fail(const std::string& what) {
    std::fprintf(stderr, "contentgen: %s\n", what.c_str());
}

bool readSource(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path.string());
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

namespace {

bool writeIfChanged(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    // The result in ec is not looked at here: if the folder is missing, opening the temporary file
    // below fails and reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    {
        // The inner scope closes the old file before the rename, which would fail on Windows while
        // it is open.
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::string existing((std::istreambuf_iterator<char>(old)),
                                 std::istreambuf_iterator<char>());
            if (existing == bytes)
                return true;
        }
    }
    // Written beside the target and renamed over it, so a run that stops while writing leaves the
    // previous file whole. Being in the same folder also keeps the rename within one file system.
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream outFile(tmp, std::ios::binary | std::ios::trunc);
        outFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!outFile) {
            fail("cannot write " + tmp.string());
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        fail("cannot replace " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

// The view borrows the vector's memory, so it is good for the length of the call it is passed to.
std::string_view asView(const std::vector<std::uint8_t>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

bool writeOutput(const Context& ctx, const std::string& relative, std::string_view bytes) {
    return writeIfChanged(ctx.out / relative, bytes);
}

bool writeOutput(const Context& ctx, const std::string& relative,
                 const std::vector<std::uint8_t>& bytes) {
    return writeIfChanged(ctx.out / relative, asView(bytes));
}

bool writeStaged(const Context& ctx, const std::string& relative, std::string_view bytes) {
    return writeIfChanged(ctx.staging / relative, bytes);
}

bool writeStaged(const Context& ctx, const std::string& relative,
                 const std::vector<std::uint8_t>& bytes) {
    return writeIfChanged(ctx.staging / relative, asView(bytes));
}

} // namespace contentgen

int main(int argc, char** argv) {
    using namespace contentgen;
    std::filesystem::path sheet;
    std::vector<std::string> only;
    if (argc == 4 && std::string(argv[1]) == "--unrounded-effects")
        return writeUnroundedEffects(argv[2], argv[3]) ? 0 : 1;
    if (argc >= 5 && std::string(argv[1]) == "--contact-sheet") {
        sheet = argv[2];
        // Moves the remaining arguments down so that the tests below can use the same positions:
        // "--contact-sheet s.png --only a,b assets out" goes from argc 7 to 5 and then to 3.
        argv += 2;
        argc -= 2;
        if (argc == 5 && std::string(argv[1]) == "--only") {
            std::istringstream list(argv[2]);
            // Empty pieces are skipped, since every path starts with the empty prefix: "a,,b"
            // gives two prefixes.
            for (std::string prefix; std::getline(list, prefix, ',');)
                if (!prefix.empty())
                    only.push_back(prefix);
            argv += 2;
            argc -= 2;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s [--contact-sheet FILE.png [--only PREFIX,...]] <assets dir> "
                     "<content dir>\n"
                     "       %s --unrounded-effects <assets dir> <folder>\n"
                     "  --contact-sheet  also write one PNG with every sprite animation's frames\n"
                     "                   side by side (twice their size) and its path under them\n"
                     "  --only           only the animations whose path starts with a prefix\n"
                     "  --unrounded-effects  only each effect's render before rounding, as\n"
                     "                   <name>.f32 (mono 32-bit floats)\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[2];
    // The staging folder sits beside the content folder: build/content gives
    // build/content-staging.
    const Context ctx{argv[1], out, out.parent_path() / (out.filename().string() + "-staging"),
                      sheet, only};
    std::error_code ec;
    std::filesystem::create_directories(ctx.out, ec);
    // Sorting is done on a copy and keeps registration order among steps with equal numbers.
    auto list = steps();
    std::stable_sort(list.begin(), list.end(),
                     [](const Step& a, const Step& b) { return a.order < b.order; });
    bool ok = true;
    for (const Step& step : list) {
        // A failed step does not stop the later ones, so one run names every step that failed; the
        // failure is remembered and ends the run before the stamp is written.
        if (!step.fn(ctx)) {
            fail(std::string("step failed: ") + step.name);
            ok = false;
        }
    }
    if (!ok)
        return 1;
    // The stamp tells the build that the tree is complete.
    std::ofstream stamp(ctx.out / ".generated", std::ios::trunc);
    stamp << "ok\n";
    return stamp ? 0 : 1;
}
