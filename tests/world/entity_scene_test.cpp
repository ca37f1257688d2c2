// The entity scene: update order, focus, spawning during a step, deferred removal and the sweep,
// removeAll by class, sprites attached by addSprite and the per-type caches.
#include "tests/world/world_support.h"
#include "world/component.h"
#include "world/entity_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using wtest::ProbeActor;

// A component that records its updates and draws; type 2 keeps it apart from sprites.
class ProbeComponent : public Component {
public:
    static constexpr int TypeId = 2;
    ProbeComponent(std::vector<std::string>* journal, std::string tag)
        : journal(journal), tag(std::move(tag)) {}
    int getTypeId() const override { return TypeId; }
    void update(double) override {
        ++updates;
        if (journal)
            journal->push_back(tag + "update");
    }
    void draw() override { ++draws; }

    // Borrowed, not owned, and may be null. addProbe points it at the fixture's vector, which
    // actors and probes share, so one list shows the order in which both kinds ran.
    std::vector<std::string>* journal;
    std::string tag;
    int updates = 0;
    int draws = 0;
};

class Bullet : public ProbeActor {
public:
    using ProbeActor::ProbeActor;
};
class BigBullet : public Bullet {
public:
    using Bullet::Bullet;
};

// Scene tests that need no atlas.
class EntitySceneTest : public ::testing::Test {
protected:
    // spawn runs the actor's init before it returns, when the tag is not yet set: that journal
    // entry reads plain "init", while later ones read "a:update". The colon is part of the tag,
    // which is why tags() gives back "a:".
    template <class T = ProbeActor>
    T* add(const std::string& tag) {
        T* actor = scene.spawn<T>(0.0f, 0.0f, &journal);
        actor->tag = tag + ":";
        return actor;
    }
    // The scene owns the component once it is handed over, so the returned pointer holds only
    // until a sweep drops it. A null owner makes a free component, tied to no entity.
    ProbeComponent* addProbe(Entity* owner, const std::string& tag) {
        auto component = std::make_unique<ProbeComponent>(&journal, tag + ":");
        component->owner = owner;
        return static_cast<ProbeComponent*>(scene.addComponent(std::move(component)));
    }
    std::vector<std::string> tags() const {
        std::vector<std::string> out;
        for (const auto& e : scene.entities)
            out.push_back(static_cast<ProbeActor*>(e.get())->tag);
        return out;
    }

    EntityScene scene;
    std::vector<std::string> journal;
};

TEST_F(EntitySceneTest, SpawnInitialisesAndAStepUpdatesComponentsThenEntities) {
    ProbeActor* a = add("a");
    EXPECT_EQ(a->scene, &scene);
    EXPECT_EQ(journal, (std::vector<std::string>{"init"})); // the tag was set after init
    ProbeActor* b = add("b");
    addProbe(b, "cb");
    addProbe(nullptr, "free");
    journal.clear();

    scene.update(0.1, false, false);
    // Both components come first, in the order they were added, though one belongs to b and the
    // other to nobody. The entities follow in spawn order, each with its preUpdate directly ahead
    // of its update.
    EXPECT_EQ(journal, (std::vector<std::string>{"cb:update", "free:update", "a:preUpdate",
                                                 "a:update", "b:preUpdate", "b:update"}));
    (void)a;
}

TEST_F(EntitySceneTest, EntitySpawnedDuringAStepRunsInThatStep) {
    ProbeActor* a = add("a");
    a->onUpdate = [this](ProbeActor& self) {
        self.onUpdate = nullptr;
        add("child");
    };
    add("b");
    journal.clear();
    scene.update(0.1, false, false);
    // The child is appended behind b, so its init falls inside a's update while its own first
    // update comes last. The step has to walk the list as it grows; stopping at the two entities
    // present at the start would lose the last two entries.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:preUpdate", "a:update", "init", "b:preUpdate",
                                                 "b:update", "child:preUpdate", "child:update"}));
}

TEST_F(EntitySceneTest, NothingMovesWhileAnotherSceneHasTheFocus) {
    ProbeActor* a = add("a");
    ProbeComponent* free = addProbe(nullptr, "free");
    a->pendingRemoval = true;
    scene.transitionOnTime = 1.0;
    scene.transitionPosition = 0.0;
    journal.clear();

    // Losing the focus to another scene stops the updates but not the transition: 0.25 s of a 1.0
    // s transition moves the position from 0.0 to 0.25.
    scene.update(0.25, true, false);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(free->updates, 0);
    EXPECT_EQ(scene.entities.size(), 1u); // no sweep either
    EXPECT_DOUBLE_EQ(scene.transitionPosition, 0.25);
    EXPECT_TRUE(scene.otherHasFocus);
}

TEST_F(EntitySceneTest, InactiveOwnersSilenceTheirComponentsFreeOnesRunAnyway) {
    ProbeActor* a = add("a");
    ProbeComponent* owned = addProbe(a, "owned");
    ProbeComponent* free = addProbe(nullptr, "free");
    ProbeComponent* hidden = addProbe(nullptr, "hidden");
    hidden->visible = false;
    ProbeComponent* off = addProbe(nullptr, "off");
    off->enabled = false;
    // The flag is written directly, with no deactivate call, so the scene has to look at the
    // owner's state itself in both the update and the draw pass. The three ownerless probes
    // separate the other flags: visible stops drawing alone, enabled stops both.
    a->active = false;

    scene.update(0.1, false, false);
    scene.draw(0.0);
    EXPECT_EQ(owned->updates, 0);
    EXPECT_EQ(owned->draws, 0);
    EXPECT_EQ(free->updates, 1);
    EXPECT_EQ(free->draws, 1);
    EXPECT_EQ(hidden->updates, 1);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(off->updates, 0);
    EXPECT_EQ(off->draws, 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:update"), 0);
}

TEST_F(EntitySceneTest, MarkedEntitiesGoInTheSameStepWithTheirComponents) {
    ProbeActor* a = add("a");
    ProbeActor* b = add("b");
    ProbeActor* c = add("c");
    ProbeActor* d = add("d");
    add("e");
    addProbe(b, "pb");
    ProbeComponent* kept = addProbe(a, "pa");
    // b marks itself while the entities are being updated, yet it is gone after the same step, so
    // the sweep has to follow the updates. With c marked right behind it, the sweep must not step
    // over the next entity after taking one out.
    b->onUpdate = [](ProbeActor& self) { self.pendingRemoval = true; };
    c->pendingRemoval = true; // two in a row
    (void)d;

    scene.update(0.1, false, false);
    EXPECT_EQ(tags(), (std::vector<std::string>{"a:", "d:", "e:"}));
    ASSERT_EQ(scene.components.size(), 1u);
    EXPECT_EQ(scene.components[0].get(), kept);
    EXPECT_EQ(scene.componentsByType[ProbeComponent::TypeId], (std::vector<Component*>{kept}));
    // The sweep has to clear b's probe from the per-type list and the cache as well as destroying
    // it; an entry left behind would point at a destroyed object.
    EXPECT_EQ(scene.getActiveComponents<ProbeComponent>(), (std::vector<Component*>{kept}));
}

TEST_F(EntitySceneTest, RemovedComponentLeavesItsOwnerAndTheLists) {
    ProbeActor* a = add("a");
    ProbeComponent* first = addProbe(a, "1");
    ProbeComponent* second = addProbe(a, "2");
    ASSERT_EQ(a->components, (std::vector<Component*>{first, second}));
    // Asking once fills the cache with both probes, so the later query shows whether the sweep
    // refreshed it and did not merely build it for the first time.
    ASSERT_EQ(scene.getActiveComponents<ProbeComponent>().size(), 2u);

    first->removed = true;
    scene.update(0.1, false, false);
    EXPECT_EQ(a->components, (std::vector<Component*>{second}));
    EXPECT_EQ(scene.getActiveComponents<ProbeComponent>(), (std::vector<Component*>{second}));
    EXPECT_EQ(scene.components.size(), 1u);
}

TEST_F(EntitySceneTest, RemoveAllTakesTheClassAndItsDerivedOnceEach) {
    Bullet* plain = add<Bullet>("bullet");
    ProbeActor* other = add("other");
    BigBullet* big = add<BigBullet>("big");
    BigBullet* already = add<BigBullet>("already");
    already->pendingRemoval = true; // given up before: left alone
    already->active = false;
    ProbeComponent* bigPart = addProbe(big, "bp");
    big->deactivateOffscreen = false; // removal ignores it
    // This query puts big's probe in the cache. removeAll then deactivates its owner, and the
    // cache has to come back empty although no sweep has taken place yet.
    ASSERT_EQ(scene.getActiveComponents<ProbeComponent>().size(), 1u);

    scene.removeAll<Bullet>();
    EXPECT_EQ(plain->removeCalls, 1);
    EXPECT_EQ(big->removeCalls, 1);
    EXPECT_EQ(already->removeCalls, 0);
    EXPECT_EQ(other->removeCalls, 0);
    EXPECT_FALSE(plain->active || big->active);
    EXPECT_TRUE(plain->pendingRemoval && big->pendingRemoval);
    EXPECT_TRUE(scene.getActiveComponents<ProbeComponent>().empty());
    EXPECT_EQ(scene.entities.size(), 4u); // still there until the sweep
    (void)bigPart;

    journal.clear();
    // The bullets are inactive by now, so the step writes no journal entries for them. It sweeps
    // all three, the one marked earlier included, and takes big's probe along.
    scene.update(0.1, false, false);
    EXPECT_EQ(tags(), (std::vector<std::string>{"other:"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"other:preUpdate", "other:update"}));
    EXPECT_TRUE(scene.components.empty());
}

TEST_F(EntitySceneTest, CacheFollowsActivationEventsOnly) {
    ProbeActor* a = add("a");
    ProbeComponent* part = addProbe(a, "p");
    EXPECT_EQ(scene.getActiveComponents<ProbeComponent>().size(), 1u);

    a->deactivate();
    EXPECT_TRUE(scene.getActiveComponents<ProbeComponent>().empty());
    a->Entity::activate();
    EXPECT_EQ(scene.getActiveComponents<ProbeComponent>().size(), 1u);

    // A direct change of enabled shows only after the next marking event.
    part->enabled = false;
    // The cached list is handed out as it stands, with the disabled probe still in it. Code that
    // writes enabled directly has to call markCacheDirty for that type, or queries keep giving the
    // old answer.
    EXPECT_EQ(scene.getActiveComponents<ProbeComponent>().size(), 1u);
    scene.markCacheDirty(ProbeComponent::TypeId);
    EXPECT_TRUE(scene.getActiveComponents<ProbeComponent>().empty());

    // Invisible components still count.
    part->enabled = true;
    part->visible = false;
    scene.markCacheDirty(ProbeComponent::TypeId);
    EXPECT_EQ(scene.getActiveComponents<ProbeComponent>().size(), 1u);
}

// Scene tests with sprites from the generated atlas.
class EntitySceneSpriteTest : public wtest::AtlasTest {
protected:
    EntityScene scene;
};

TEST_F(EntitySceneSpriteTest, AddSpriteAttachesListsAndPlays) {
    ProbeActor* owner = scene.spawn<ProbeActor>(30.0f, 40.0f);
    Sprite* sprite = scene.addSprite(owner, atlas, owner, "Particles/Star", 7);
    EXPECT_EQ(sprite->owner, owner);
    EXPECT_EQ(sprite->parent, static_cast<Transform*>(owner));
    EXPECT_EQ(sprite->depth, 7);
    EXPECT_NE(sprite->animation, nullptr);
    EXPECT_EQ(owner->components, (std::vector<Component*>{sprite}));
    EXPECT_EQ(scene.componentsByType[Sprite::TypeId], (std::vector<Component*>{sprite}));
    EXPECT_EQ(sprite->getWorldX(), 30.0f);

    Transform anchor(5.0f, 6.0f);
    Sprite* loose = scene.addSprite(nullptr, atlas, &anchor, "Mine/Idle");
    EXPECT_EQ(loose->parent, &anchor);
    EXPECT_EQ(loose->depth, 0);
    EXPECT_EQ(scene.getActiveComponents<Sprite>(), (std::vector<Component*>{sprite, loose}));

    // Components are updated before entities: the owner sees this step's animation events.
    bool sawAdvance = false;
    // frameAdvanced is read from inside the owner's update. Star's frames last 0.1 s, so the step
    // of 0.15 s crosses a frame boundary before this callback runs.
    owner->onUpdate = [&](ProbeActor&) { sawAdvance = sprite->frameAdvanced; };
    scene.update(0.15, false, false);
    EXPECT_TRUE(sawAdvance);
}

TEST_F(EntitySceneSpriteTest, SpriteThatRemovesItselfWhenFinishedLeavesTheCache) {
    ProbeActor* owner = scene.spawn<ProbeActor>(0.0f, 0.0f);
    Sprite* burst = scene.addSprite(owner, atlas, owner, "Particles/Explosions/Medium", 0);
    Sprite* body = scene.addSprite(owner, atlas, owner, "Particles/Star", 0);
    burst->removeWhenFinished = true;
    ASSERT_EQ(scene.getActiveComponents<Sprite>().size(), 2u);

    // The explosion has 4 frames of 0.1 s, 0.4 s in all: 0.3 s leaves it running, and the next 0.2
    // s takes it past the end. body does not have removeWhenFinished set here and stays.
    scene.update(0.3, false, false);
    EXPECT_EQ(scene.components.size(), 2u);
    scene.update(0.2, false, false); // runs out: disabled, removed and swept
    EXPECT_EQ(scene.getActiveComponents<Sprite>(), (std::vector<Component*>{body}));
    EXPECT_EQ(owner->components, (std::vector<Component*>{body}));
    EXPECT_EQ(scene.components.size(), 1u);
}

TEST_F(EntitySceneSpriteTest, DeletedOwnerTakesItsSpritesAndGivesTheAtlasBack) {
    // A baseline, so that the test does not depend on how many references exist beforehand. Each
    // sprite adds one and gives it up when the sweep destroys it.
    const std::int32_t countBefore = atlas.entry()->referenceCount;
    ProbeActor* owner = scene.spawn<ProbeActor>(0.0f, 0.0f);
    scene.addSprite(owner, atlas, owner, "Particles/Star", 0);
    scene.addSprite(owner, atlas, owner, "Mine/Idle", 0);
    EXPECT_EQ(atlas.entry()->referenceCount, countBefore + 2);

    owner->pendingRemoval = true;
    scene.update(0.1, false, false);
    EXPECT_TRUE(scene.entities.empty());
    EXPECT_TRUE(scene.components.empty());
    EXPECT_TRUE(scene.getActiveComponents<Sprite>().empty());
    EXPECT_EQ(atlas.entry()->referenceCount, countBefore);
}

} // namespace
