// What the hero needs of a creature it can pet: the state it rests in and the state it shows
// while petted. A friendly creature derives from Actor and from this; the hero finds it by the
// "ThePetZone" box of its sprite and moves it between the two with Actor::setState, so the
// creature's own interruptible rule is kept.
#pragma once

struct State;

class Pettable {
public:
    virtual ~Pettable() = default;
    // The creature's first state record, to which it returns when the petting ends.
    virtual State* restState() = 0;
    // The state it shows while the hero pets it.
    virtual State* pettedState() = 0;
};
