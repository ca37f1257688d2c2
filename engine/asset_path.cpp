/*
 * Picks a folder and extension by kind and adds whichever the name lacks, so a finished path
 * passed in again comes out unchanged.
 */
#include "engine/asset_path.h"

namespace {

struct AssetForm {
    std::string_view folder;
    std::string_view extension;
};

AssetForm formOf(AssetKind kind) {
    switch (kind) {
    case AssetKind::Sound:
        return {"audio/", ".wav"};
    case AssetKind::Music:
        return {"music/", ".wav"};
    case AssetKind::Overlay:
        return {"images/", ".png"};
    case AssetKind::Map:
        return {"maps/", ".lua"};
    }
    // A value outside the enum gets empty parts, which leave the name as it is.
    return {};
}

} // namespace

std::string assetPath(AssetKind kind, std::string_view name) {
    const AssetForm form = formOf(kind);
    std::string path;
    // Another kind's folder does not count: Sound with "music/boss" gives "audio/music/boss.wav".
    if (!name.starts_with(form.folder))
        path = form.folder;
    path += name;
    // Case matters here too: the Sound "zap.WAV" becomes "audio/zap.WAV.wav".
    const bool hasExtension = kind == AssetKind::Map ? path.ends_with(form.extension)
                                                     : name.size() > form.extension.size() &&
                                                           name.ends_with(form.extension);
    if (!hasExtension)
        path += form.extension;
    return path;
}
