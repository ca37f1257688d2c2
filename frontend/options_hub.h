// The options hub: leads to the game, audio, video, controls and language pages and writes the
// settings files when it closes (cancel or BACK), which is where the pages' changes reach disk.
#pragma once

#include "frontend/option_page.h"

class OptionsScene : public BasicOptionsScene {
public:
    OptionsScene();

    // Every line re-reads its text, so the hub follows a language chosen on the language page.
    void onLanguageChanged() override;
    // Writes both settings files.
    void onCancel() override;
};
