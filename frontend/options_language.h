// Lists every language of the text table, each named in its own language; choosing one switches
// the whole game to it at once (the menus follow the table's current language).
#pragma once

#include "frontend/option_page.h"

class LanguageOptionsScene : public BasicOptionsScene {
public:
    // One line per language, the cursor on the language in use; no BACK line (cancel closes).
    LanguageOptionsScene();
};
