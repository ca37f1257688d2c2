/*
 * Keeps the fly maker in a function-local static, usable during static initialisation, and finds
 * an entity's stage by a checked cast.
 */
#include "world/stage.h"

Stage::FlyMaker& Stage::flyMaker() {
    static FlyMaker maker = nullptr;
    return maker;
}

Stage* stageOf(const Entity& entity) {
    return dynamic_cast<Stage*>(entity.scene);
}
