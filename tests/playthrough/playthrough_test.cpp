// The game played by the pilot (tests/playthrough/pilot.h) on normal mode with nothing but the
// action bits of player 0: every fight from the checkpoint before its arena, and every stage from
// its first checkpoint to its exit. Each prints its line; the difficulty table comes at the end.
#include "tests/playscene/playscene_support.h"
#include "tests/playthrough/moves_intro_club.h"
#include "tests/playthrough/pilot.h"
#include "tests/playthrough/plain_fight_moves.h"
#include "tests/playthrough/route.h"
#include "tests/playthrough/stage_play_test.h"
#include "tests/playthrough/tactics_factory.h"
#include "tests/playthrough/tactics_mansion.h"
#include "tests/playthrough/tactics_office.h"
#include "tests/playthrough/tactics_office_bigboss.h"
#include "tests/playthrough/tactics_rooftop.h"
#include "tests/playthrough/tactics_sewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSecond = 60; // fixed steps

struct Result {
    std::string what;
    double seconds = 0.0;
    int hits = 0;
    int healthLeft = 0;
    int deaths = 0;
};

std::vector<Result>& table() {
    static std::vector<Result> rows;
    return rows;
}

// How much the pilot sees: the view of the camera it reads, printed when a case first flies and
// again should a later case see another size.
void printSight(const pilot::Sight& sight) {
    static float width = 0.0f;
    static float height = 0.0f;
    if (sight.width() == width && sight.height() == height)
        return;
    width = sight.width();
    height = sight.height();
    std::printf("pilot sight: camera view %.0f x %.0f\n", width, height);
    std::fflush(stdout);
}

// The difficulty table, once every case has run.
class TablePrinter : public ::testing::Environment {
public:
    void TearDown() override {
        if (table().empty())
            return;
        std::printf("\n%-34s %8s %6s %7s %7s\n", "difficulty", "seconds", "hits", "health",
                    "deaths");
        for (const Result& r : table())
            std::printf("%-34s %8.1f %6d %7d %7d\n", r.what.c_str(), r.seconds, r.hits,
                        r.healthLeft, r.deaths);
        std::fflush(stdout);
    }
};
const auto* const kPrinter = ::testing::AddGlobalTestEnvironment(new TablePrinter);

class PlaythroughTest : public ptest::StagePlayTest {
protected:
    // The scene on a stage at a checkpoint, with the hero's entry played out.
    GameplayScene& start(const std::string& map, int checkpoint) {
        scene = play(map, checkpoint);
        scene->particles.random.seed(1);
        for (int i = 0; i < 3 * kSecond; ++i)
            tick(0);
        return *scene;
    }

    // One fixed step with these actions held, counting the hits and deaths it brings.
    void tick(std::uint64_t held) {
        PlayerInput& input = Input::instance().players[currentPlayer];
        input.previous = input.current;
        input.current = held;
        const int before = scene->health;
        const bool wasDying = scene->player && scene->player->inState(Player::Dying);
        const bool wasWiping = scene->transitionState == 1;
        game->update(ptest::kStep);
        if (scene->health < before)
            hits += before - scene->health;
        const bool dying = scene->player && scene->player->inState(Player::Dying);
        if (dying && !wasDying)
            ++deaths;
        else if (!dying && !wasDying && scene->transitionState == 1 && !wasWiping)
            ++deaths; // fell out of the map

        ++steps;
    }

    // Plays with the pilot until done() or the time runs out; true when done.
    template <class Done>
    bool fly(pilot::Pilot& p, Done done, int maxSeconds) {
        for (int i = 0; i < maxSeconds * kSecond; ++i) {
            if (done())
                return true;
            const std::uint64_t bits = p.decide();
            if (i == 0)
                printSight(p.sight);
            const bool sample = i % 30 == 0;
            if (tracing() && sample)
                traceView(p, bits, i);
            tick(bits);
            if (tracing() && scene->player->inState(Player::Hurt) &&
                scene->player->stateTime < 0.02)
                traceHurt(p);
        }
        return done();
    }

    // PILOT_TRACE=1 in the environment prints the hero and the targets twice a second and the
    // threats on screen whenever a hit lands on him: what the pilot saw, for tuning its rules.
    static bool tracing() {
        static const bool on = std::getenv("PILOT_TRACE") != nullptr;
        return on;
    }
    void traceView(const pilot::Pilot& p, std::uint64_t bits, int step) const {
        const Player& hero = *scene->player;
        std::printf("t %.1f x %.0f y %.0f state %d bits %llx health %d\n", step / 60.0, hero.x,
                    hero.y, hero.stateIndex(hero.currentState),
                    static_cast<unsigned long long>(bits), scene->health);
        for (const pilot::Seen& t : p.view.targets)
            std::printf("  target %s %.0f %.0f %.0f %.0f\n", t.sprite->name.c_str(), t.left, t.top,
                        t.right, t.bottom);
    }
    void traceHurt(const pilot::Pilot& p) const {
        std::printf("hurt at %.0f,%.0f\n", scene->player->x, scene->player->y);
        for (const pilot::Seen& t : p.view.threats)
            std::printf("  threat %s %.0f %.0f %.0f %.0f v %.1f %.1f\n", t.sprite->name.c_str(),
                        t.left, t.top, t.right, t.bottom, t.vx, t.vy);
    }

    static const Tilemap::MapObject* object(GameplayScene& play, const std::string& layer,
                                            const std::string& name, std::size_t* index = nullptr) {
        const auto& objects = play.tilemap->findLayer(layer)->objects;
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i].name == name) {
                if (index)
                    *index = i;
                return &objects[i];
            }
        return nullptr;
    }

    // The index of the checkpoint nearest to the arena on its left.
    static int checkpointBefore(GameplayScene& play, const Tilemap::MapObject& arena) {
        int best = 1;
        int bestX = -1;
        for (const Tilemap::MapObject& t : play.tilemap->findLayer("Triggers")->objects)
            if (t.type == "Checkpoint" && t.x < arena.x && t.x > bestX) {
                bestX = t.x;
                best = t.getInt("index", 1);
            }
        return best;
    }

    void report(const std::string& what, bool fight) {
        Result r;
        r.what = what;
        r.seconds = static_cast<double>(steps) / kSecond;
        r.hits = hits;
        r.healthLeft = scene->health;
        r.deaths = deaths;
        table().push_back(r);
        if (fight)
            std::printf("%s: won in %.1f s, hits taken %d, health left %d\n", what.c_str(),
                        r.seconds, r.hits, r.healthLeft);
        else
            std::printf("%s: crossed in %.1f s, deaths %d\n", what.c_str(), r.seconds, r.deaths);
        std::fflush(stdout);
    }

    int hits = 0;
    int deaths = 0;
    int steps = 0;
};

// --- Fights ----------------------------------------------------------------------------------

struct FightCase {
    const char* map;
    const char* boss; // the map object that holds the arena
    const char* label;
    bool kept;         // a boss the stage keeps beaten; a bouncer only opens its arena
    bool opens = true; // the arena opens after it (the office's first boss drops the hero)
    // Where in the arena the pilot waits for its openings (a fraction of its width), and how far
    // it goes out of its way for a target.
    float waitAt = 0.5f;
    float reach = 420.0f;
    // The checkpoint to start from, when not the nearest one left of the arena (0).
    int checkpoint = 0;
    // The fight ends the game: won once the ending's curtain falls with the hero alive.
    bool ending = false;
    // The most the fight may take, in seconds of play.
    int maxSeconds = 240;
    // The fight's own rules over the pilot's, when it has them.
    std::unique_ptr<pilot::Tactic> (*tactic)(GameplayScene&,
                                             const Tilemap::MapObject& arena) = nullptr;
    // Where the boss wakes, when his record draws a line the hero must cross (the pilot steps
    // past it, however deep the record puts it).
    float (*wakeLine)(const GameplayScene&, const Tilemap::MapObject& arena) = nullptr;
    // Names the boss's move in play with the record members that shape it (pilot::movesOf), so
    // that a lost fight's line names the numbers behind the hits it took.
    std::function<std::string()> (*moves)(const GameplayScene&) = nullptr;
};

// How the pilot fights in an arena, in a fight from its checkpoint and on a stage crossing alike:
// deep into the arena until it shuts (some bosses wait for a deep step, past their wake line when
// their record draws one), then at its post, going out of its way for targets within the case's
// reach.
struct ArenaFight {
    float post = 0.0f;
    float deep = 0.0f;
    float reach = 0.0f;
    ArenaFight(const FightCase& c, const GameplayScene& play, const Tilemap::MapObject& arena)
        : post(static_cast<float>(arena.x) + c.waitAt * static_cast<float>(arena.width)),
          deep(static_cast<float>(arena.x) + 0.85f * static_cast<float>(arena.width)),
          reach(c.reach) {
        if (c.wakeLine)
            deep = std::min(std::max(deep, c.wakeLine(play, arena) + 8.0f),
                            static_cast<float>(arena.x + arena.width) - 8.0f);
    }
    void steer(pilot::Pilot& p, bool shut) const {
        p.goalX = shut ? post : deep;
        p.huntRange = shut ? reach : 160.0f;
    }
};

class FightTest : public PlaythroughTest, public ::testing::WithParamInterface<FightCase> {};

TEST_P(FightTest, PilotWinsFromTheCheckpointBeforeTheArena) {
    const FightCase c = GetParam();
    int checkpoint = 1;
    std::size_t index = 0;
    Tilemap::MapObject arena;
    {
        auto first = play(c.map);
        const Tilemap::MapObject* o = object(*first, "Entities", c.boss, &index);
        ASSERT_NE(o, nullptr) << c.map << " places no " << c.boss;
        arena = *o;
        checkpoint = c.checkpoint > 0 ? c.checkpoint : checkpointBefore(*first, arena);
        game->sceneManager.clear();
    }
    GameplayScene& stage = start(c.map, checkpoint);
    ASSERT_NE(stage.player, nullptr);
    hits = deaths = steps = 0;

    pilot::Pilot p(stage);
    std::unique_ptr<pilot::Tactic> rules = c.tactic ? c.tactic(stage, arena) : nullptr;
    p.tactic = rules.get();
    if (c.moves)
        p.ledger.moveNow = c.moves(stage);
    const ArenaFight fight(c, stage, arena);
    // The last fight holds no arena lock: it is on from the start.
    bool shut = c.ending;
    fight.steer(p, shut);
    const auto beaten = [&] {
        shut = shut || stage.arenaLocked;
        fight.steer(p, shut);
        const bool alive = stage.player && !stage.player->inState(Player::Dying);
        if (c.ending)
            return shut && stage.endingFade && alive;
        return shut && (!c.kept || stage.beatenAt(index)) && (!c.opens || !stage.arenaLocked) &&
               alive;
    };
    fly(
        p, [&] { return deaths > 0 || beaten(); }, c.maxSeconds);
    const bool won = deaths == 0 && beaten();
    const std::string what = std::string("fight ") + c.label;
    ASSERT_TRUE(won) << what << ": not won; beaten " << stage.beatenAt(index) << ", locked "
                     << stage.arenaLocked << ", deaths " << deaths << ", hero at "
                     << stage.player->x << "," << stage.player->y << "; " << p.blame();
    report(what, true);
}

const FightCase kFights[] = {
    {"intro", "Bouncer", "Bouncer", false},
    {.map = "intro",
     .boss = "ConstructionWorker",
     .label = "ConstructionWorker",
     .kept = true,
     .moves = moves::constructionWorker},
    {.map = "club", .boss = "ClubDJ", .label = "ClubDJ", .kept = true, .moves = moves::clubDJ},
    {.map = "club",
     .boss = "ClubBoss",
     .label = "ClubBoss",
     .kept = true,
     .moves = moves::clubBoss},
    {.map = "sewer",
     .boss = "SplashBoss",
     .label = "SplashBoss",
     .kept = true,
     .moves = pilot::splashBossMoves},
    {.map = "factory",
     .boss = "RefineryBot",
     .label = "RefineryBot",
     .kept = true,
     .moves = pilot::refineryBotMoves},
    {.map = "factory",
     .boss = "Hades",
     .label = "Hades",
     .kept = true,
     .tactic = tactics::hades,
     .moves = tactics::hadesMoves},
    {.map = "factory",
     .boss = "FactoryBoss",
     .label = "FactoryBoss",
     .kept = true,
     .tactic = tactics::factoryBoss,
     .moves = tactics::factoryBossMoves},
    {.map = "mansion",
     .boss = "Hoplite",
     .label = "Hoplite",
     .kept = true,
     .wakeLine = pilot::hopliteWakeLine,
     .moves = pilot::hopliteMoves},
    {.map = "rooftop",
     .boss = "RoofMidboss",
     .label = "RoofMidboss",
     .kept = true,
     .tactic = tactics::roofMidboss,
     .moves = tactics::roofMidbossMoves},
    {.map = "rooftop",
     .boss = "HoverBoss",
     .label = "HoverBoss",
     .kept = true,
     .tactic = tactics::hoverBoss,
     .moves = tactics::hoverBossMoves},
    // He climbs and comes down his walls at random: the openings come slowly.
    {.map = "sewer",
     .boss = "SewerBoss",
     .label = "SewerBoss",
     .kept = true,
     .maxSeconds = 420,
     .tactic = pilot::sewerBoss,
     .moves = pilot::sewerBossMoves},
    // Forty-eight blows in three phases, the middle one at his desk behind the helicopter; the
    // floor gives way under the hero after it, so the arena stays shut for the last fight.
    {.map = "office",
     .boss = "BigBoss",
     .label = "BigBoss",
     .kept = true,
     .opens = false,
     .maxSeconds = 300,
     .tactic = pilot::bigBoss,
     .moves = pilot::bigBossMoves},
    // She is in reach only after her swoop and, in her second phase, at her sight point.
    {.map = "mansion",
     .boss = "Sniper",
     .label = "Sniper",
     .kept = true,
     .maxSeconds = 300,
     .tactic = pilot::sniper,
     .moves = pilot::sniperMoves},
    // The last fight: no arena lock, on from the checkpoint the floor drops the hero at; won when
    // the ending's curtain falls with the hero alive.
    {.map = "office",
     .boss = "Pondrix",
     .label = "Pondrix",
     .kept = true,
     .checkpoint = 5,
     .ending = true,
     .maxSeconds = 480,
     .tactic = pilot::pondrix,
     .moves = pilot::pondrixMoves},
};

INSTANTIATE_TEST_SUITE_P(Bosses, FightTest, ::testing::ValuesIn(kFights),
                         [](const ::testing::TestParamInfo<FightCase>& info) {
                             return std::string(info.param.map) + "_" + info.param.label;
                         });

// The club DJ's ceiling fighter is knocked down only by a hit while she clings: her cling line
// (the top of the DJ's arena) must lie within the reach of the hero's bat at the top of a jump.
TEST_F(PlaythroughTest, TheCeilingFighterClingsWithinTheHerosJumpingReach) {
    auto club = play("club");
    ASSERT_NE(club->player, nullptr);
    const Tilemap::MapObject* arena = object(*club, "Entities", "ClubDJ");
    ASSERT_NE(arena, nullptr);
    const Player& hero = *club->player;
    const float rise = hero.jumpVelocity * hero.jumpVelocity / (2.0f * hero.baseGravity);
    const float floor = static_cast<float>(arena->y + arena->height);
    float bat[4] = {};
    float body[4] = {};
    Sprite probe;
    probe.setAtlas(club->atlas, nullptr, "Zarnok/Modern/Bat/Right/JumpAttack", 0);
    probe.playAtFrame("Zarnok/Modern/Bat/Right/JumpAttack", 1);
    ASSERT_TRUE(probe.getHitbox("Hurt", bat));
    probe.play("Olivia/Right/CrawlIdle", 0.0);
    ASSERT_TRUE(probe.getHitbox("EnemyHit", body));
    const float reachTop = floor - rise + bat[1];
    EXPECT_GT(static_cast<float>(arena->y) + body[3], reachTop + 2.0f)
        << "her cling line at y " << arena->y << " is out of the bat's reach (top " << reachTop
        << ")";
}

// --- Stages ----------------------------------------------------------------------------------

struct StageCase {
    const char* map;
    // The most the crossing may take, in seconds of play.
    int maxSeconds = 600;
};

class StageTest : public PlaythroughTest, public ::testing::WithParamInterface<StageCase> {};

// The fight rules for a boss on a stage: its fight case's, or the plain ones.
FightCase fightCaseOf(const char* map, const std::string& boss) {
    for (const FightCase& c : kFights)
        if (c.map == std::string(map) && boss == c.boss)
            return c;
    return {map, "", "", true};
}

TEST_P(StageTest, PilotCrossesFromTheFirstCheckpointToTheExit) {
    const StageCase c = GetParam();
    GameplayScene& stage = start(c.map, 1);
    ASSERT_NE(stage.player, nullptr);
    // The last stage ends with its boss: its arena is the way's end and the curtain the exit.
    const Tilemap::MapObject* last = object(stage, "Entities", "Pondrix");
    ASSERT_TRUE(stage.exitTrigger || last) << c.map << " has no exit";
    pilot::Rect goal;
    if (stage.exitTrigger) {
        const auto& e = *stage.exitTrigger;
        goal = {static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.x + e.width),
                static_cast<float>(e.y + e.height)};
    } else {
        goal = {static_cast<float>(last->x) + 48.0f, static_cast<float>(last->y),
                static_cast<float>(last->x + last->width),
                static_cast<float>(last->y + last->height) + 64.0f};
    }
    hits = deaths = steps = 0;
    pilot::Pilot p(stage);
    pilot::Route route(stage);
    route.trace = tracing();
    route.view = &p.view;
    route.sight = &p.sight;
    route.aim(goal);
    // Between arenas the route leads; the foes fought are those near and on the hero's level
    // (within a hop's swing above his feet, not flat under the bat).
    const pilot::Pilot plain(stage);
    const auto onTheWay = [&] {
        p.guide = &route;
        p.shoot = plain.shoot; // as fight rules may have left them
        p.hunt = plain.hunt;
        p.goalX = goal.right;
        p.huntRange = 90.0f;
        p.huntAbove = 56.0f;
        p.huntBelow = -11.0f;
    };
    onTheWay();

    // The boss arena (a wide boss rectangle) not yet won nor left behind open that the hero has
    // stepped into, or whose checkpoint before it he stands near: from there on its fight goes
    // as in its fight from that checkpoint.
    std::set<const Tilemap::MapObject*> behind;
    // A foe in sight short of the arena (a bird at its mouth, say) is the way's, not the fight's:
    // the fight from the checkpoint meets none, so its rules wait until he is dealt with.
    const auto foeOutside = [&](const Tilemap::MapObject& o) {
        for (const pilot::Seen& t : p.view.targets)
            if (t.right < static_cast<float>(o.x) &&
                std::fabs(t.centreX() - stage.player->x) < 160.0f)
                return true;
        return false;
    };
    const auto arenaHere = [&]() -> const Tilemap::MapObject* {
        const Tilemap::MapObject* best = nullptr;
        const auto& objects = stage.tilemap->findLayer("Entities")->objects;
        const float x = stage.player->x;
        for (const Tilemap::MapObject& o : objects) {
            if (o.type != "Enemy" || o.width < 128 || behind.count(&o) ||
                stage.beatenAt(static_cast<std::size_t>(&o - objects.data())))
                continue;
            const bool inside = o.x + 48 <= x && x <= o.x + o.width;
            const bool near = x >= o.x - 320 && x <= o.x + o.width &&
                              checkpointBefore(stage, o) == stage.checkpointIndex && !foeOutside(o);
            if ((inside || near) && (!best || o.width > best->width))
                best = &o;
        }
        return best;
    };
    // In an arena the fight's own rules lead, as in its fight from the checkpoint: fresh on
    // each try, deep in until it shuts (the last one holds no lock), then at its post.
    const Tilemap::MapObject* fighting = nullptr;
    FightCase rule{};
    std::unique_ptr<pilot::Tactic> rules;
    bool shut = false;
    int tries = -1;
    int since = 0;
    const auto done = [&] {
        if (stage.transitionState != 0 || stage.player->inState(Player::Dying))
            return false; // a try ends: the next starts once he is back at the checkpoint
        // An arena that stays shut after its fight is left for the next one once that is won.
        const auto& objects = stage.tilemap->findLayer("Entities")->objects;
        const Tilemap::MapObject* arena = stage.arenaLocked && fighting ? fighting : arenaHere();
        if (arena && arena == fighting &&
            stage.beatenAt(static_cast<std::size_t>(arena - objects.data())))
            if (const Tilemap::MapObject* next = arenaHere())
                arena = next;
        if (arena && (arena != fighting || deaths != tries)) {
            if (deaths != tries && tries >= 0)
                p.forget(); // each try as fresh as the fight from its checkpoint
            rule = fightCaseOf(c.map, arena->name);
            rules = rule.tactic ? rule.tactic(stage, *arena) : nullptr;
            p.tactic = rules.get();
            p.ledger.moveNow = rule.moves ? rule.moves(stage) : nullptr;
            p.guide = nullptr;
            p.huntAbove = p.huntBelow = pilot::Pilot(stage).huntAbove;
            shut = rule.ending || arena == last;
            since = steps;
            if (tracing())
                std::printf("arena %s entered\n", arena->name.c_str());
        }
        if (arena) {
            shut = shut || stage.arenaLocked;
            ArenaFight(rule, stage, *arena).steer(p, shut);
            if (shut && !stage.arenaLocked && !rule.ending && arena != last)
                behind.insert(arena); // opened: won
            else if (!shut && steps - since > 45 * kSecond)
                behind.insert(arena); // never shut: passed by
        } else if (fighting) {
            p.tactic = nullptr;
            rules.reset();
            onTheWay();
            route.replan();
        }
        fighting = arena;
        tries = deaths;
        return stage.exiting || stage.endingFade;
    };
    const bool crossed = fly(p, done, c.maxSeconds);
    const std::string what = std::string("stage ") + c.map;
    ASSERT_TRUE(crossed) << what << ": not crossed; deaths " << deaths << ", hero at "
                         << stage.player->x << "," << stage.player->y << "; " << p.blame();
    report(what, false);
    std::printf("%s: leaps whose landing was off screen %d\n", what.c_str(), route.blindLeaps);
}

const StageCase kStages[] = {{"intro"},   {"rooftop"},     {"club"},       {"factory", 900},
                             {"mansion"}, {"sewer", 1800}, {"office", 900}};

INSTANTIATE_TEST_SUITE_P(Stages, StageTest, ::testing::ValuesIn(kStages),
                         [](const ::testing::TestParamInfo<StageCase>& info) {
                             return std::string(info.param.map);
                         });

} // namespace
