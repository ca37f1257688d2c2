/*
 * Fills the page with one line per language of the text table, where the line's index is also the
 * language number. Accepting a line stores that number as the current language and closes the
 * page.
 */
#include "frontend/options_language.h"

#include "game/qorva.h"

LanguageOptionsScene::LanguageOptionsScene() {
    L10N* table = gameInstance ? gameInstance->l10n.get() : nullptr;
    if (!table)
        return;
    const std::uint32_t count = table->languageCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* entry = addEntry<TextEntry>(menucolor::White, menucolor::Shadow, "LANGUAGE_NAME",
                                          "KEYBOARD", "DISABLED");
        // Each line names its language in that language and keeps it across language changes.
        entry->text = table->lookup("LANGUAGE_NAME", i);
        entry->refreshHandler = nullptr;
        // Only the index is captured; the table is fetched again when the line is accepted.
        entry->acceptHandler = [i](TextEntry& e) {
            if (gameInstance && gameInstance->l10n)
                gameInstance->l10n->currentLanguage = i;
            if (e.owner)
                e.owner->exiting = true;
        };
        if (i == table->currentLanguage)
            selected = i;
    }
}
