// The sprite batch against SDL's own batched renderer (opengl driver): the same 10,000 sprites
// from one 256x256 sheet drawn into a 400x224 target per frame, each frame waiting for the GPU.
// The contenders take turns in one process, round after round, each timed in wall and
// main-thread processor time, so that a busy machine slows all of them alike; the median ratio
// and its spread are printed, for the whole picture and again through a 1x1 scissor that leaves
// the submission alone. Also the processor cost per sprite of queueing, sorting and writing
// vertices, the way the game draws atlas frames. Run it under a display (xvfb-run -a).
#include "engine/gfx/sprite_batch.h"
#include "engine/gfx/texture.h"
#include "game/view.h"

#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using qel::gfx::SourceRect;

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults per iteration, next to the time: a renderer that reallocates its buffers every
// frame shows up here first.
struct FaultCounter {
    benchmark::State& state;
    long start = minorFaults();
    ~FaultCounter() {
        state.counters["faults_per_frame"] = benchmark::Counter(
            static_cast<double>(minorFaults() - start), benchmark::Counter::kAvgIterations);
    }
};
using qel::gfx::SpriteBatch;

constexpr int SpriteCount = 10000;
constexpr int SheetSize = 256;
constexpr int Cell = 16;
constexpr int TargetWidth = kViewWidth;
constexpr int TargetHeight = kViewHeight;

struct Sprite {
    float x, y;
    SourceRect source;
    float depth;
    qel::gfx::FrameTexcoords texcoords; // as the atlas frame keeps them
};

// The same sprites for every contender: random cells of the sheet at random places.
const std::vector<Sprite>& sprites() {
    static const std::vector<Sprite> list = [] {
        std::mt19937 random(1234);
        std::uniform_int_distribution<int> cell(0, SheetSize / Cell - 1);
        std::uniform_int_distribution<int> x(-Cell, TargetWidth);
        std::uniform_int_distribution<int> y(-Cell, TargetHeight);
        std::uniform_int_distribution<int> depth(0, 7);
        std::vector<Sprite> out;
        out.reserve(SpriteCount);
        for (int i = 0; i < SpriteCount; ++i) {
            const int cx = cell(random) * Cell;
            const int cy = cell(random) * Cell;
            const SourceRect source{cx, cy, cx + Cell, cy + Cell};
            out.push_back({static_cast<float>(x(random)), static_cast<float>(y(random)), source,
                           static_cast<float>(depth(random)),
                           qel::gfx::FrameTexcoords::of(
                               qel::gfx::TexcoordScale::of(SheetSize, SheetSize), source)});
        }
        return out;
    }();
    return list;
}

// RGBA sheet, top row first: coloured cells with a clear border pixel.
std::vector<std::uint8_t> sheetPixels() {
    std::vector<std::uint8_t> pixels(SheetSize * SheetSize * 4);
    for (int y = 0; y < SheetSize; ++y) {
        for (int x = 0; x < SheetSize; ++x) {
            std::uint8_t* p = &pixels[(y * SheetSize + x) * 4];
            const bool border = x % Cell == 0 || y % Cell == 0;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = border ? 0 : 255;
        }
    }
    return pixels;
}

// Our side: a GL 3.2 core context with the batch, its sheet and a render target.
struct Ours {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<SpriteBatch> batch;
    std::unique_ptr<qel::gfx::Texture2D> sheet;
    std::unique_ptr<qel::gfx::RenderTarget2D> target;

    bool open() {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("batch", 0, 0, TargetWidth, TargetHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        context = SDL_GL_CreateContext(window);
        if (!context)
            return false;
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK)
            return false;
        while (glGetError() != GL_NO_ERROR) {
        }
        SDL_GL_SetSwapInterval(0);
        batch = std::make_unique<SpriteBatch>();
        sheet = std::make_unique<qel::gfx::Texture2D>(SheetSize, SheetSize);
        std::vector<std::uint8_t> pixels = sheetPixels();
        // GL wants the bottom row first.
        std::vector<std::uint8_t> flipped(pixels.size());
        for (int y = 0; y < SheetSize; ++y)
            std::copy_n(&pixels[y * SheetSize * 4], SheetSize * 4,
                        &flipped[(SheetSize - 1 - y) * SheetSize * 4]);
        sheet->upload(flipped.data());
        sheet->setFilter(GL_NEAREST, GL_NEAREST);
        target = std::make_unique<qel::gfx::RenderTarget2D>(TargetWidth, TargetHeight);
        return target->complete();
    }

    void makeCurrent() const { SDL_GL_MakeCurrent(window, context); }
};

// SDL's side: its own window, an opengl renderer with batching on, a target texture.
struct Theirs {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* sheet = nullptr;
    SDL_Texture* target = nullptr;

    bool open() {
        SDL_GL_ResetAttributes();
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        // Naming a driver turns batching off unless asked for.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        window = SDL_CreateWindow("sdl", 0, 0, TargetWidth, TargetHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return false;
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer)
            return false;
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer, &info);
        if (std::string(info.name) != "opengl") {
            std::fprintf(stderr, "SDL picked the %s renderer, not opengl\n", info.name);
            return false;
        }
        sheet = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                  SheetSize, SheetSize);
        const std::vector<std::uint8_t> pixels = sheetPixels();
        SDL_UpdateTexture(sheet, nullptr, pixels.data(), SheetSize * 4);
        SDL_SetTextureBlendMode(sheet, SDL_BLENDMODE_BLEND);
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET,
                                   TargetWidth, TargetHeight);
        return sheet && target;
    }
};

Ours* ours = nullptr;
Theirs* theirs = nullptr;

// With fill off every contender draws through a 1x1 scissor (the clear aside): the software
// driver still shades, sets up and bins every triangle on the calling thread but rasterises
// next to nothing, which separates the cost of submitting a frame from the cost of filling it.
bool fillOff = false;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Main-thread seconds the SDL paths spend in their own code (queueing, building vertices) before
// they hand the frame to GL, summed over a turn.
double sdlOwnCpu = 0.0;

void drawOurs() {
    const glm::mat4 screen = glm::ortho(0.0f, float(TargetWidth), float(TargetHeight), 0.0f);
    const std::vector<Sprite>& list = sprites();
    {
        glBindFramebuffer(GL_FRAMEBUFFER, ours->target->framebuffer);
        glViewport(0, 0, TargetWidth, TargetHeight);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0.1f, 0.08f, 0.08f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (fillOff) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 1, 1);
        }
        ours->batch->begin(SpriteBatch::None);
        ours->batch->setTransform(screen);
        for (const Sprite& s : list)
            ours->batch->drawFrame(ours->sheet.get(), {s.x, s.y}, s.texcoords,
                                   {float(Cell), float(Cell)}, 0xFFFFFFFF, 0.0f, {1.0f, 1.0f},
                                   {0.0f, 0.0f}, 0.0f, 0, 0.0f);
        ours->batch->end();
        glDisable(GL_SCISSOR_TEST);
        glFinish();
    }
}

void BM_OurBatch(benchmark::State& state) {
    ours->makeCurrent();
    FaultCounter faults{state};
    for (auto _ : state)
        drawOurs();
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

void drawRenderCopy() {
    const std::vector<Sprite>& list = sprites();
    {
        SDL_SetRenderTarget(theirs->renderer, theirs->target);
        SDL_SetRenderDrawColor(theirs->renderer, 26, 20, 20, 255);
        SDL_RenderClear(theirs->renderer);
        const SDL_Rect pixel{0, 0, 1, 1};
        SDL_RenderSetClipRect(theirs->renderer, fillOff ? &pixel : nullptr);
        const double start = threadCpuSeconds();
        for (const Sprite& s : list) {
            const SDL_Rect src{s.source.x1, s.source.y1, Cell, Cell};
            const SDL_Rect dst{static_cast<int>(s.x), static_cast<int>(s.y), Cell, Cell};
            SDL_RenderCopy(theirs->renderer, theirs->sheet, &src, &dst);
        }
        sdlOwnCpu += threadCpuSeconds() - start;
        SDL_RenderFlush(theirs->renderer);
        glFinish();
    }
}

void BM_SdlRenderCopy(benchmark::State& state) {
    FaultCounter faults{state};
    for (auto _ : state)
        drawRenderCopy();
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

void drawRenderGeometry() {
    const std::vector<Sprite>& list = sprites();
    static std::vector<SDL_Vertex> vertices(list.size() * 4);
    static std::vector<int> indices(list.size() * 6);
    {
        SDL_SetRenderTarget(theirs->renderer, theirs->target);
        SDL_SetRenderDrawColor(theirs->renderer, 26, 20, 20, 255);
        SDL_RenderClear(theirs->renderer);
        const SDL_Rect pixel{0, 0, 1, 1};
        SDL_RenderSetClipRect(theirs->renderer, fillOff ? &pixel : nullptr);
        const double start = threadCpuSeconds();
        // The vertices are built every frame, as a batch must.
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Sprite& s = list[i];
            const float u0 = float(s.source.x1) / SheetSize, u1 = float(s.source.x2) / SheetSize;
            const float v0 = float(s.source.y1) / SheetSize, v1 = float(s.source.y2) / SheetSize;
            const SDL_Color white{255, 255, 255, 255};
            SDL_Vertex* v = &vertices[i * 4];
            v[0] = {{s.x, s.y}, white, {u0, v0}};
            v[1] = {{s.x + Cell, s.y}, white, {u1, v0}};
            v[2] = {{s.x, s.y + Cell}, white, {u0, v1}};
            v[3] = {{s.x + Cell, s.y + Cell}, white, {u1, v1}};
            int* idx = &indices[i * 6];
            const int b = static_cast<int>(i * 4);
            idx[0] = b, idx[1] = b + 2, idx[2] = b + 1, idx[3] = b + 1, idx[4] = b + 2,
            idx[5] = b + 3;
        }
        SDL_RenderGeometry(theirs->renderer, theirs->sheet, vertices.data(),
                           static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        sdlOwnCpu += threadCpuSeconds() - start;
        SDL_RenderFlush(theirs->renderer);
        glFinish();
    }
}

void BM_SdlRenderGeometry(benchmark::State& state) {
    FaultCounter faults{state};
    for (auto _ : state)
        drawRenderGeometry();
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

// Reads our target back as RGBA, top row first.
std::vector<std::uint8_t> readOurs() {
    ours->makeCurrent();
    std::vector<std::uint8_t> rows(TargetWidth * TargetHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, ours->target->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, TargetWidth, TargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<std::uint8_t> out(rows.size());
    for (int y = 0; y < TargetHeight; ++y)
        std::copy_n(&rows[(TargetHeight - 1 - y) * TargetWidth * 4], TargetWidth * 4,
                    &out[y * TargetWidth * 4]);
    return out;
}

std::vector<std::uint8_t> readTheirs() {
    std::vector<std::uint8_t> out(TargetWidth * TargetHeight * 4);
    SDL_SetRenderTarget(theirs->renderer, theirs->target);
    SDL_RenderReadPixels(theirs->renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, out.data(),
                         TargetWidth * 4);
    return out;
}

// Pixels whose channels differ by more than one step (the clear colour may round either way).
int differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 1) {
                ++differing;
                break;
            }
    return differing;
}

// Queue + sort + vertex write, without GL: what the batch costs the processor per frame. With
// perSpriteTexcoords the coordinates are worked out from the source rectangle at every draw, as
// sprites were drawn before their atlas frames kept them: the figure to compare with.
void batchCpuPass(SpriteBatch& batch, SpriteBatch::SortMode mode, const std::vector<Sprite>& list,
                  std::vector<SpriteBatch::Vertex>& vertices, bool perSpriteTexcoords = false) {
    batch.begin(mode);
    for (const Sprite& s : list) {
        if (perSpriteTexcoords)
            batch.drawTransformed(ours->sheet.get(), {s.x, s.y}, &s.source, 0xFFFFFFFF, 0.0f,
                                  {1.0f, 1.0f}, {8.0f, 8.0f}, 0, s.depth);
        else
            batch.drawFrame(ours->sheet.get(), {s.x, s.y}, s.texcoords, {float(Cell), float(Cell)},
                            0xFFFFFFFF, 0.0f, {1.0f, 1.0f}, {8.0f, 8.0f}, 0.0f, 0, s.depth);
    }
    batch.sortItems();
    SpriteBatch::Vertex* out = vertices.data();
    for (const SpriteBatch::Item* item : batch.sortedItems) {
        SpriteBatch::writeQuad(*item, out);
        out += 4;
    }
    benchmark::DoNotOptimize(vertices.data());
    // Drop the queue without drawing.
    batch.itemCount = 0;
    batch.sortedItems.clear();
    batch.begun = false;
}

void BM_BatchCpu(benchmark::State& state) {
    ours->makeCurrent();
    const auto mode = static_cast<SpriteBatch::SortMode>(state.range(0));
    const std::vector<Sprite>& list = sprites();
    std::vector<SpriteBatch::Vertex> vertices(list.size() * 4);
    SpriteBatch& batch = *ours->batch;
    for (auto _ : state)
        batchCpuPass(batch, mode, list, vertices);
    state.SetItemsProcessed(state.iterations() * SpriteCount);
    state.counters["ns_per_sprite"] = benchmark::Counter(
        static_cast<double>(SpriteCount),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Wall and main-thread processor seconds of one contender's turn.
struct Turn {
    double wall = 0.0;
    double cpu = 0.0;
};

template <typename Draw>
Turn timeTurn(int frames, Draw draw) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    for (int i = 0; i < frames; ++i)
        draw();
    Turn turn;
    turn.cpu = (threadCpuSeconds() - cpuStart) / frames;
    turn.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() /
        frames;
    return turn;
}

struct Spread {
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    Spread s;
    if (values.empty())
        return s;
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    s.low = values.front();
    s.high = values.back();
    return s;
}

// The ratios of one series of rounds.
struct Series {
    std::vector<double> wall;    // faster SDL path / ours, wall time
    std::vector<double> cpu;     // the same in main-thread processor time
    std::vector<double> ownCpu;  // the same in processor time outside GL
    std::vector<double> ourWall; // our frame, milliseconds
    std::vector<double> ourCpu;
};

// The contenders take turns, the order rotating every round so that none always goes first.
// Each round's ratio sets our turn against the faster SDL path of that round, in wall time and
// in processor time apart. Main-thread processor time includes the software driver's own share:
// it shades vertices, sets up and bins triangles on the calling thread (only the rasterising is
// spread over its worker threads), and that work is the same for every contender drawing the
// same quads. So each round also sets apart the time spent outside GL: SDL's queueing and vertex
// building before its flush, and our queueing, sorting and vertex writing (the batch without
// GL, timed in the same round).
Series alternateRounds(int rounds, int framesPerTurn, std::vector<double>* sortedCost,
                       std::vector<double>* perSpriteCost) {
    Series series;
    std::vector<SpriteBatch::Vertex> vertices(sprites().size() * 4);
    for (int round = 0; round < rounds; ++round) {
        Turn turns[3];
        double own[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int who = (round + k) % 3;
            sdlOwnCpu = 0.0;
            if (who == 0) {
                ours->makeCurrent();
                turns[0] = timeTurn(framesPerTurn, drawOurs);
            } else if (who == 1) {
                turns[1] = timeTurn(framesPerTurn, drawRenderCopy);
            } else {
                turns[2] = timeTurn(framesPerTurn, drawRenderGeometry);
            }
            own[who] = sdlOwnCpu / framesPerTurn;
        }
        ours->makeCurrent();
        own[0] = timeTurn(framesPerTurn, [&] {
                     batchCpuPass(*ours->batch, SpriteBatch::None, sprites(), vertices);
                 }).cpu;
        series.wall.push_back(std::min(turns[1].wall, turns[2].wall) / turns[0].wall);
        series.cpu.push_back(std::min(turns[1].cpu, turns[2].cpu) / turns[0].cpu);
        series.ownCpu.push_back(std::min(own[1], own[2]) / own[0]);
        series.ourWall.push_back(turns[0].wall * 1e3);
        series.ourCpu.push_back(turns[0].cpu * 1e3);
        if (sortedCost) {
            const Turn cpu = timeTurn(framesPerTurn, [&] {
                batchCpuPass(*ours->batch, SpriteBatch::DepthDescending, sprites(), vertices);
            });
            sortedCost->push_back(cpu.cpu * 1e9 / SpriteCount);
        }
        if (perSpriteCost) {
            const Turn before = timeTurn(framesPerTurn, [&] {
                batchCpuPass(*ours->batch, SpriteBatch::DepthDescending, sprites(), vertices, true);
            });
            perSpriteCost->push_back(before.cpu * 1e9 / SpriteCount);
        }
    }
    return series;
}

void printSeries(const char* title, const Series& series) {
    const Spread wall = spreadOf(series.wall);
    const Spread cpu = spreadOf(series.cpu);
    const Spread own = spreadOf(series.ownCpu);
    std::printf("%s\n", title);
    std::printf("  wall %.2fx (%.2f-%.2f), main-thread cpu %.2fx (%.2f-%.2f), cpu outside GL "
                "%.2fx (%.2f-%.2f)\n",
                wall.median, wall.low, wall.high, cpu.median, cpu.low, cpu.high, own.median,
                own.low, own.high);
    std::printf("  our frame: %.2f ms wall, %.2f ms main-thread cpu (medians)\n",
                spreadOf(series.ourWall).median, spreadOf(series.ourCpu).median);
}

void alternate(int rounds, int framesPerTurn) {
    std::vector<double> sortedCost;
    std::vector<double> perSpriteCost;
    const Series full = alternateRounds(rounds, framesPerTurn, &sortedCost, &perSpriteCost);
    std::printf("\nfaster SDL path / SpriteBatch, %d rounds of %d frames each:\n", rounds,
                framesPerTurn);
    printSeries("full picture (goals: wall >= 1.5x, cpu >= 3x):", full);
    fillOff = true;
    const Series submit = alternateRounds(rounds / 2, framesPerTurn, nullptr, nullptr);
    fillOff = false;
    printSeries("the same through a 1x1 scissor, nearly nothing filled (submission alone):",
                submit);
    const double fullWall = spreadOf(full.ourWall).median;
    if (fullWall > 0.0)
        std::printf("  filling the pixels takes %.0f %% of our wall time\n",
                    100.0 * (1.0 - spreadOf(submit.ourWall).median / fullWall));
    const Spread wall = spreadOf(full.wall);
    const Spread cpu = spreadOf(full.cpu);
    std::printf("sprite ratio: wall %.2f cpu %.2f over %d alternations\n", wall.median, cpu.median,
                rounds);
    const Spread cost = spreadOf(sortedCost);
    std::printf("sprite cost: %.1f ns sorted (median; %.1f-%.1f; goal <= 25)\n", cost.median,
                cost.low, cost.high);
    const Spread before = spreadOf(perSpriteCost);
    std::printf("  with texture coordinates worked out per sprite: %.1f ns (%.1f-%.1f)\n",
                before.median, before.low, before.high);
}

// Keeps each run's time per iteration so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nsPerIteration[run.benchmark_name()] =
                    run.GetAdjustedRealTime() *
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerIteration;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    Ours ourSide;
    Theirs theirSide;
    if (!ourSide.open()) {
        std::fprintf(stderr, "no GL 3.2 core context: %s\n", SDL_GetError());
        return 1;
    }
    if (!theirSide.open()) {
        std::fprintf(stderr, "no SDL opengl renderer: %s\n", SDL_GetError());
        return 1;
    }
    ours = &ourSide;
    theirs = &theirSide;
    ourSide.makeCurrent();
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // Every contender must draw the same picture, or the times mean nothing.
    drawOurs();
    const std::vector<std::uint8_t> ourPicture = readOurs();
    drawRenderCopy();
    const int copyDiff = differingPixels(ourPicture, readTheirs());
    drawRenderGeometry();
    const int geometryDiff = differingPixels(ourPicture, readTheirs());
    std::printf("pixels differing from SpriteBatch: RenderCopy %d, RenderGeometry %d of %d\n",
                copyDiff, geometryDiff, TargetWidth * TargetHeight);
    if (copyDiff != 0 || geometryDiff != 0) {
        std::fprintf(stderr, "the renderers drew different pictures\n");
        return 1;
    }

    benchmark::RegisterBenchmark("SpriteBatch/10000", BM_OurBatch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SdlRenderCopy/10000", BM_SdlRenderCopy)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SdlRenderGeometry/10000", BM_SdlRenderGeometry)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BatchCpu", BM_BatchCpu)
        ->Arg(SpriteBatch::None)
        ->Arg(SpriteBatch::DepthDescending)
        ->Unit(benchmark::kMicrosecond);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.nsPerIteration;
    for (const char* cpu : {"BatchCpu/0", "BatchCpu/2"})
        if (t.count(cpu))
            std::printf("%s: %.1f ns per sprite\n", cpu, t[cpu] / SpriteCount);

    // The figures to quote: the contenders alternated in this process.
    alternate(12, 20);

    ourSide.makeCurrent();
    ourSide.batch.reset();
    ourSide.sheet.reset();
    ourSide.target.reset();
    SDL_DestroyTexture(theirSide.target);
    SDL_DestroyTexture(theirSide.sheet);
    SDL_DestroyRenderer(theirSide.renderer);
    SDL_DestroyWindow(theirSide.window);
    SDL_GL_DeleteContext(ourSide.context);
    SDL_DestroyWindow(ourSide.window);
    SDL_Quit();
    benchmark::Shutdown();
    return 0;
}
