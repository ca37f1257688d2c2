// Figures of the sprite step: a figure is a kind of skeleton (a person, a dog, a bird...) with a
// palette and a few options; a pose gives the skeleton's joints their angles. The renderer builds
// the figure's parts (capsules, ellipses, polygons) from the pose, fits them to the frame's body
// box and shades them: a dark outline, a highlight and a shadow per material. Figures and poses
// are defined in the sprite manifests (see 00-common.manifest).
#pragma once

#include "pixel_image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace contentgen::figure {

struct Figure {
    std::string kind;
    std::map<std::string, std::uint32_t> colours; // material name -> base colour
    std::map<std::string, std::string> options;   // e.g. hat=cowboy item=bat scale=1
};

struct Pose {
    std::map<std::string, float> joints;
    float get(const std::string& joint, float fallback = 0.0f) const {
        const auto it = joints.find(joint);
        return it == joints.end() ? fallback : it->second;
    }
    bool has(const std::string& joint) const { return joints.count(joint) != 0; }
};

// The figures and poses of all manifests.
class Library {
public:
    // "figure NAME kind=KIND [material=#RRGGBB ...] [option=value ...]"
    bool figureStatement(const std::vector<std::string>& words, std::string& error);
    // "pose KIND NAME [like=OTHER] [joint=number ...]"
    bool poseStatement(const std::vector<std::string>& words, std::string& error);

    const Figure* figure(const std::string& name) const;
    const Pose* pose(const std::string& kind, const std::string& name) const;
    // How many poses NAME.0, NAME.1, ... the kind defines (0 when none).
    int cycleLength(const std::string& kind, const std::string& name) const;

private:
    std::map<std::string, Figure> figures_;
    std::map<std::string, Pose> poses_; // "kind:name"
};

// True for the kinds the renderer knows.
bool knownKind(const std::string& kind);

// The box a figure fills, in picture pixels (x2, y2 exclusive).
struct Area {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Draws the figure in the pose over the picture, fitted to the area. item overrides the figure's
// held item when not empty ("none" shows empty hands).
void draw(PixelImage& image, const Figure& figure, const Pose& pose, const Area& area,
          const std::string& item);

} // namespace contentgen::figure
