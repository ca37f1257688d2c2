#include "game/screens.h"

Screens& screens() {
    // Made on first use, so that filling it in at static initialisation is safe in any order.
    static Screens table;
    return table;
}
