/*
 * Turns text statements into small shaded pixel figures. The Library methods parse figure and pose
 * statements into figures_ and poses_; draw then picks the builder for the figure's kind, and the
 * builder appends Prims to a Parts list in its own unit space, with x towards the front and y
 * downwards. After an optional upside-down mirroring, render scales that list into the target
 * area, stamps part numbers into an id buffer and colours the image from it. List order is paint
 * order, so the sequence of calls in a builder decides what covers what. Builders turn a group of
 * parts by noting the list size before adding them and handing it to rotateAll, inner joints
 * before outer ones.
 */
#include "figure_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace contentgen::figure {
namespace {

constexpr float Pi = 3.14159265f;
// Colours are packed as 0xRRGGBBAA: the lowest byte is alpha, which lighten leaves alone while it
// changes the three bytes above it.
constexpr std::uint32_t DefaultOutline = 0x1A1420FFu;

float rad(float degrees) {
    return degrees * Pi / 180.0f;
}

struct Vec {
    float x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s};
}

// Direction of an angle measured from straight down, positive towards the front (+x).
Vec dir(float degrees) {
    // With y growing downwards, 0 gives (0, 1), 90 gives (1, 0), 180 gives (0, -1), which is
    // straight up, and -90 points to the back. Builders add joint angles together before calling
    // this, so the argument is the limb's angle in the figure, not relative to its parent limb.
    return {std::sin(rad(degrees)), std::cos(rad(degrees))};
}

// One part of a figure. Parts are painted in order, later ones in front.
struct Prim {
    enum Type { Capsule, Ellipse, Polygon } type = Capsule;
    std::vector<Vec> points; // capsule: 2 ends; ellipse: centre; polygon: corners
    // Sizes are in unit space; render scales a copy of the part, so the list itself stays in the
    // builder's units.
    float r1 = 1, r2 = 1;    // capsule: radii at both ends; ellipse: radii
    // This is the turn that carries a point from figure space into the ellipse's own axes, as
    // inside applies it, so a positive value raises the front end of a wide ellipse. Capsules and
    // polygons carry their rotation in their points and ignore it.
    float angle = 0;         // ellipse rotation, degrees
    std::string material;
    // Parts without this mark are still painted, but their extent is left out of the scale and
    // position worked out in render. That lets a person's arm or weapon swing out without the body
    // changing size from pose to pose. Fit::Stretch does not look at it.
    bool core = false; // counts for fitting the figure to its box
    // Flat parts also leave the edge tones of their neighbours alone, and render gives them one
    // pixel when they are too small to cover a pixel centre.
    bool flat = false; // detail painted in its plain colour, no shading or inner line
};

// Each helper appends exactly one part, so list.back() right after a call is the part just made.
// The helpers dot and stroke rely on this to set flat, and so does the face shape in machine.
class Parts {
public:
    std::vector<Prim> list;

    // The radius runs evenly from r1 at a to r2 at b and both ends are round, so limb segments
    // that share a joint point and have similar radii close up without an extra joint part.
    void capsule(Vec a, Vec b, float r1, float r2, const std::string& m, bool core = false) {
        list.push_back({.type = Prim::Capsule,
                        .points = {a, b},
                        .r1 = r1,
                        .r2 = r2,
                        .material = m,
                        .core = core});
    }
    void capsule(Vec a, Vec b, float r, const std::string& m, bool core = false) {
        capsule(a, b, r, r, m, core);
    }
    void ellipse(Vec c, float rx, float ry, const std::string& m, bool core = false,
                 float angle = 0) {
        list.push_back({.type = Prim::Ellipse,
                        .points = {c},
                        .r1 = rx,
                        .r2 = ry,
                        .angle = angle,
                        .material = m,
                        .core = core});
    }
    // Corners are joined in the order given and the last one connects back to the first. The fill
    // test is even-odd, so clockwise and anticlockwise lists give the same shape.
    void polygon(std::vector<Vec> corners, const std::string& m, bool core = false) {
        Prim p;
        p.type = Prim::Polygon;
        p.points = std::move(corners);
        p.material = m;
        p.core = core;
        list.push_back(p);
    }
    void dot(Vec c, float r, const std::string& m) {
        ellipse(c, r, r, m);
        list.back().flat = true;
    }
    void stroke(Vec a, Vec b, float r, const std::string& m) {
        capsule(a, b, r, m);
        list.back().flat = true;
    }
};

// Rotates a point about a centre (degrees; positive tips what is above the centre forwards).
Vec rotate(Vec p, Vec centre, float degrees) {
    const float c = std::cos(rad(degrees)), s = std::sin(rad(degrees));
    // Worked through for 90 degrees: an offset of (0, -1), above the centre, becomes (1, 0), in
    // front of it, and an offset of (1, 0) becomes (0, 1), below it. A positive turn therefore
    // lowers the front and a negative one raises it.
    const Vec d = p - centre;
    return {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
}

// Turns the parts from index from to the end of the list, so it has to be called before unrelated
// parts are added after the group. Nested turns must go from the inside out: once an outer turn
// has moved a joint, the fixed pivot given for the inner turn no longer lies on it.
void rotateAll(Parts& parts, std::size_t from, Vec centre, float degrees) {
    if (std::fabs(degrees) < 0.01f)
        return;
    for (std::size_t i = from; i < parts.list.size(); ++i) {
        for (Vec& p : parts.list[i].points)
            p = rotate(p, centre, degrees);
        // The sign is opposite to the points because angle describes the way from the figure back
        // into the ellipse's axes. Turning an ellipse by 30 degrees means its pixels must be
        // turned by -30 before the level test in inside.
        parts.list[i].angle -= degrees;
    }
}

std::string option(const Figure& f, const std::string& key, const std::string& fallback) {
    const auto it = f.options.find(key);
    return it == f.options.end() ? fallback : it->second;
}

float optionNumber(const Figure& f, const std::string& key, float fallback) {
    const auto it = f.options.find(key);
    if (it == f.options.end())
        return fallback;
    // Text that does not begin with a number yields 0, and trailing text is ignored. The caller in
    // render treats 0 as a request for the automatic scale.
    return std::strtof(it->second.c_str(), nullptr);
}

// --- Held items ---------------------------------------------------------------------------------

void item(Parts& p, const std::string& what, Vec hand, float angle) {
    const Vec d = dir(angle);
    // A quarter turn from d, used for widths across the item. For an item hanging straight down, d
    // is (0, 1) and side is (1, 0), to the front; for one held level at 90 degrees, d is (1, 0)
    // and side is (0, -1), upwards. A name that matches none of the branches adds no parts.
    const Vec side = {d.y, -d.x};
    if (what == "bat") {
        p.capsule(hand - d * 1.5f, hand + d * 3.5f, 0.6f, 0.7f, "wood");
        p.capsule(hand + d * 3.5f, hand + d * 11.0f, 0.8f, 1.3f, "wood");
    } else if (what == "pistol") {
        p.capsule(hand + side * -0.8f, hand + d * 4.5f + side * -0.8f, 0.9f, "metal");
        p.capsule(hand, hand + side * 1.0f, 0.7f, "metal");
    } else if (what == "rifle") {
        p.capsule(hand - d * 5.0f, hand + d * 9.0f, 0.9f, 0.8f, "metal");
        p.capsule(hand - d * 6.0f + side * 1.0f, hand - d * 3.0f, 1.3f, 1.0f, "wood");
    } else if (what == "flamer") {
        p.capsule(hand - d * 2.0f, hand + d * 8.0f, 1.1f, 0.8f, "metal");
        p.dot(hand + d * 8.5f, 0.7f, "accent");
    } else if (what == "tube") {
        p.capsule(hand - d * 5.0f, hand + d * 7.0f, 1.8f, 1.8f, "metal");
    } else if (what == "sword") {
        p.capsule(hand - d * 1.0f, hand + d * 1.2f, 0.6f, "wood");
        p.capsule(hand + d * 1.2f + side * 1.6f, hand + d * 1.2f - side * 1.6f, 0.5f, "accent");
        p.polygon({hand + d * 1.5f + side * 0.8f, hand + d * 12.0f, hand + d * 1.5f - side * 0.8f},
                  "metal");
    } else if (what == "spear") {
        p.capsule(hand - d * 8.0f, hand + d * 10.0f, 0.55f, "wood");
        p.polygon({hand + d * 9.5f + side * 1.3f, hand + d * 15.0f, hand + d * 9.5f - side * 1.3f},
                  "metal");
    } else if (what == "knife") {
        p.polygon({hand + side * 0.7f, hand + d * 5.0f, hand - side * 0.7f}, "metal");
    } else if (what == "bottle") {
        p.capsule(hand - d * 1.0f, hand + d * 3.0f, 1.3f, "accent");
        p.capsule(hand + d * 3.0f, hand + d * 5.0f, 0.5f, "accent");
    } else if (what == "hammer") {
        p.capsule(hand - d * 1.5f, hand + d * 7.0f, 0.6f, "wood");
        p.capsule(hand + d * 7.0f + side * 2.2f, hand + d * 7.0f - side * 2.5f, 1.4f, "metal");
    } else if (what == "whip") {
        p.capsule(hand - d * 1.0f, hand + d * 2.0f, 0.6f, "wood");
        const Vec mid = hand + d * 8.0f + side * 1.5f;
        p.stroke(hand + d * 2.0f, mid, 0.45f, "wood");
        // The second half of the lash runs 30 degrees lower in angle than the grip: with the whip
        // level at 90, the last 7 units follow 60, which is forwards and down, so the end droops.
        p.stroke(mid, mid + dir(angle - 30) * 7.0f, 0.4f, "wood");
    }
}

// --- A person -----------------------------------------------------------------------------------
// Unit space: a standing person is 34 units tall, the hip at the origin, facing +x.

void head(Parts& p, const Figure& f, Vec c, float tilt) {
    const std::string hat = option(f, "hat", "hair");
    // Marks where the head's parts begin, so that the tilt at the end turns these and not the
    // torso and limbs already in the list.
    const std::size_t from = p.list.size();
    // A hood replaces the whole face: the branch draws its own slit and eye, and the longhair,
    // beard and shades options have no effect with it.
    if (hat == "hood") {
        p.ellipse(c, 3.7f, 3.9f, "hat");
        p.stroke(c + Vec{0.8f, -0.8f}, c + Vec{3.2f, -0.8f}, 0.7f, "skin");
        p.dot(c + Vec{2.4f, -0.9f}, 0.45f, "eye");
        p.capsule(c + Vec{-3.0f, -1.0f}, c + Vec{-6.5f, 1.0f}, 0.7f, 0.3f, "accent");
    } else {
        // The hair lies a little behind and above the face and is painted first, so the skin
        // ellipse leaves a rim of it showing at the back and top. The three styles excluded here
        // show no such rim.
        if (hat != "bald" && hat != "helmet" && hat != "crest")
            p.ellipse(c + Vec{-0.6f, -0.6f}, 3.7f, 3.7f, "hair");
        p.ellipse(c + Vec{0.6f, 0.4f}, 3.1f, 3.3f, "skin");
        p.dot(c + Vec{2.2f, -0.2f}, 0.5f, "eye");
        // A brow over the eye and a mouth under it, so the face reads at a glance.
        if (hat != "crest" && option(f, "shades", "no") != "yes")
            p.stroke(c + Vec{1.6f, -1.3f}, c + Vec{2.9f, -1.2f}, 0.25f, "hair");
        p.stroke(c + Vec{2.0f, 2.0f}, c + Vec{3.0f, 1.8f}, 0.25f, "mouth");
        if (hat == "cap") {
            p.ellipse(c + Vec{-0.2f, -2.2f}, 3.6f, 2.0f, "hat");
            p.capsule(c + Vec{1.0f, -2.0f}, c + Vec{5.0f, -1.6f}, 0.6f, "hat");
        } else if (hat == "cowboy") {
            p.ellipse(c + Vec{0.0f, -3.4f}, 2.8f, 2.2f, "hat");
            p.capsule(c + Vec{-5.5f, -2.2f}, c + Vec{5.5f, -2.2f}, 0.8f, "hat");
        } else if (hat == "helmet") {
            p.ellipse(c + Vec{-0.3f, -1.2f}, 4.0f, 3.2f, "hat");
            // The helmet shell above also covers the eye painted earlier: measured from the
            // shell's centre the eye is at (2.5, 1.0), and (2.5/4.0)² + (1.0/3.2)² is about 0.49,
            // well inside. This slit is painted after the shell, so it stays visible where the eye
            // was.
            p.stroke(c + Vec{1.5f, -0.4f}, c + Vec{3.6f, -0.4f}, 0.7f, "accent");
        } else if (hat == "crest") {
            // A crested helmet open at the face: cheek guard, brow ridge, eye, nose and mouth.
            p.ellipse(c + Vec{-0.6f, -1.0f}, 3.8f, 3.4f, "hat");
            p.capsule(c + Vec{0.2f, -0.5f}, c + Vec{0.5f, 3.0f}, 0.9f, 0.7f, "hat");
            // The shell hides the eye drawn for the plain face and this skin patch hides its
            // mouth, so eye and mouth are painted again further down. Moving the patch below them
            // would blank the face.
            p.ellipse(c + Vec{2.1f, 0.8f}, 1.7f, 2.2f, "skin");
            p.stroke(c + Vec{0.8f, -1.2f}, c + Vec{3.8f, -1.0f}, 0.45f, "hat");
            p.dot(c + Vec{2.5f, -0.2f}, 0.5f, "eye");
            p.dot(c + Vec{3.6f, 0.7f}, 0.35f, "skin");
            p.stroke(c + Vec{2.1f, 2.0f}, c + Vec{3.1f, 1.9f}, 0.25f, "mouth");
            p.capsule(c + Vec{-5.5f, -2.0f}, c + Vec{-1.5f, -6.0f}, 1.2f, "accent");
            p.capsule(c + Vec{-1.5f, -6.0f}, c + Vec{2.5f, -4.8f}, 1.2f, "accent");
        } else if (hat == "hardhat") {
            p.ellipse(c + Vec{0.0f, -2.4f}, 3.8f, 2.4f, "hat");
            p.capsule(c + Vec{-4.2f, -1.6f}, c + Vec{4.8f, -1.6f}, 0.6f, "hat");
        } else if (hat == "headband") {
            p.stroke(c + Vec{-3.4f, -1.6f}, c + Vec{3.2f, -1.8f}, 0.6f, "hat");
            p.capsule(c + Vec{-3.4f, -1.6f}, c + Vec{-6.0f, 0.2f}, 0.5f, 0.3f, "hat");
        } else if (hat == "mohawk") {
            p.capsule(c + Vec{-2.5f, -3.6f}, c + Vec{1.5f, -4.4f}, 1.0f, "hat");
        }
        // These three options are tested apart from the hat style, so they can be combined with
        // each other and with the styles of this branch. They come last and therefore lie over the
        // hat where they overlap.
        if (option(f, "longhair", "no") == "yes")
            p.capsule(c + Vec{-2.6f, -0.5f}, c + Vec{-3.2f, 5.5f}, 2.0f, 1.4f, "hair");
        if (option(f, "beard", "no") == "yes")
            p.ellipse(c + Vec{1.6f, 2.4f}, 2.2f, 1.6f, "hair");
        if (option(f, "shades", "no") == "yes")
            p.stroke(c + Vec{1.0f, -0.3f}, c + Vec{3.4f, -0.3f}, 0.6f, "eye");
    }
    // Turning about the head's own centre changes where the face looks without moving the head off
    // the neck; person has already shifted the centre itself.
    rotateAll(p, from, c, tilt);
}

void person(Parts& p, const Figure& f, const Pose& pose, const std::string& held) {
    const bool big = option(f, "build", "") == "big";
    const bool longSleeves = option(f, "sleeves", "long") == "long";
    const float torsoR = big ? 4.2f : 3.1f;
    const float legR = big ? 2.3f : 1.9f;
    const float armR = big ? 1.9f : 1.4f;
    const float lean = pose.get("lean");
    const Vec hip{0, 0};
    // The cosine is negated because up is -y: a lean of 0 puts the shoulder at (0, -10.5), and a
    // positive lean moves it towards the front. The neck lies on the same line, 2 units further
    // out.
    const Vec shoulder = hip + Vec{std::sin(rad(lean)), -std::cos(rad(lean))} * 10.5f;
    const Vec neck = hip + Vec{std::sin(rad(lean)), -std::cos(rad(lean))} * 12.5f;
    // The head's centre swings by half the head angle on top of the lean, while head() turns the
    // face by the full head angle. With lean 10 and head 20 the neck-to-head line is 20 degrees
    // off vertical and the face is turned 20 degrees about its centre.
    const Vec headCentre = neck + Vec{std::sin(rad(lean + pose.get("head") * 0.5f)),
                                      -std::cos(rad(lean + pose.get("head") * 0.5f))} *
                                      3.8f;

    auto leg = [&](float thigh, float knee, const std::string& shoe) {
        const Vec k = hip + dir(thigh) * 8.0f;
        // The knee is subtracted, so a positive value folds the shin backwards: thigh 30 and knee
        // 40 put the shin at -10, with the foot behind the knee. The elbow in arm is added
        // instead, which folds the forearm forwards.
        const float shinAngle = thigh - knee;
        const Vec a = k + dir(shinAngle) * 7.8f;
        p.capsule(hip, k, legR, legR * 0.95f, "pants", true);
        p.capsule(k, a, legR * 0.95f, legR * 0.8f, "pants", true);
        const Vec foot = dir(shinAngle + 90.0f); // forward, square to the shin
        // The shoe starts 0.6 units behind the ankle and reaches 3 units ahead, and it turns with
        // the shin. Shoes are core, so on a standing figure they help to decide what rests on the
        // bottom of the box.
        p.capsule(a - foot * 0.6f, a + foot * 3.0f, 1.2f, 1.0f, shoe, true);
    };
    auto arm = [&](float upper, float elbow, bool front) {
        // The two shoulders are set 0.6 units to either side of the spine line, so the far arm
        // shows behind the torso even when both arms have the same angles.
        const Vec s = shoulder + Vec{front ? 0.6f : -0.6f, 0.8f};
        const Vec e = s + dir(upper) * 5.6f;
        const float fore = upper + elbow;
        const Vec w = e + dir(fore) * 5.0f;
        p.capsule(s, e, armR, armR * 0.9f, "shirt");
        p.capsule(e, w, armR * 0.9f, armR * 0.8f, longSleeves ? "shirt" : "skin");
        // The held item goes to the front hand and is added before the hand's ellipse, so the
        // fingers cover the grip. Without an item joint in the pose it continues the forearm:
        // upper 10 and elbow 20 give an item angle of 30. With the joint, the angle is absolute
        // and stays put while the arm moves.
        if (front && !held.empty() && held != "none")
            item(p, held, w, pose.has("item") ? pose.get("item") : fore);
        p.ellipse(w + dir(fore) * 0.6f, armR * 0.85f, armR * 0.85f,
                  option(f, "gloves", "no") == "yes" ? "accent" : "skin");
    };

    // Holding the flamer brings the pack with it even when the pack option is not set. Since held
    // may come from the override passed to draw, the pack can appear for one drawing of a figure
    // that otherwise has none.
    if (held == "flamer" || option(f, "pack", "no") == "yes")
        p.ellipse(shoulder + Vec{-torsoR - 1.2f, 3.0f}, 2.2f, 4.2f, "accent", true, lean);
    // From here the order runs from far to near: back arm, back leg, torso with its clothes, front
    // leg, head, front arm with the item, shield. The numbers given beside the joint names are the
    // relaxed stance used for joints the pose leaves out.
    arm(pose.get("armB", -10), pose.get("elbowB", 15), false);
    leg(pose.get("thighB", -4), pose.get("kneeB", 0), "shoes");
    p.capsule(hip + Vec{0, -0.5f}, shoulder + Vec{0, 0.8f}, torsoR, torsoR * 1.05f, "shirt", true);
    p.ellipse(hip + Vec{0, 0.2f}, torsoR * 0.95f, 2.0f, "pants", true);
    if (option(f, "belt", "yes") == "yes")
        p.stroke(hip + Vec{-torsoR + 0.4f, -1.4f}, hip + Vec{torsoR - 0.4f, -1.4f}, 0.5f, "accent");
    if (option(f, "coat", "no") == "yes")
        p.polygon({shoulder + Vec{-torsoR, 0}, shoulder + Vec{torsoR * 0.6f, 0},
                   hip + Vec{torsoR * 0.4f, 5.0f}, hip + Vec{-torsoR - 1.5f, 5.5f}},
                  "accent", true);
    if (option(f, "tie", "no") == "yes")
        p.stroke(shoulder + Vec{torsoR * 0.55f, 0.8f}, hip + Vec{torsoR * 0.7f, -3.0f}, 0.55f,
                 "accent");
    leg(pose.get("thighF", 4), pose.get("kneeF", 0), "shoes");
    const std::size_t headFrom = p.list.size();
    head(p, f, headCentre, pose.get("head"));
    // head() adds its parts without the core mark, so they are marked here. Hats and hair then
    // count towards the figure's height, while eyes, mouth and other flat details do not.
    for (std::size_t i = headFrom; i < p.list.size(); ++i)
        p.list[i].core = !p.list[i].flat;
    arm(pose.get("armF", 10), pose.get("elbowF", 20), true);
    if (option(f, "shield", "no") == "yes") {
        // The shield joint is a distance, not an angle: it pushes the shield forwards by that many
        // units beyond its rest place in front of the torso.
        const Vec at = shoulder + Vec{torsoR + 1.5f + pose.get("shield"), 5.0f};
        p.ellipse(at, 3.0f, 7.5f, "accent", true);
        p.ellipse(at + Vec{0.4f, 0}, 1.4f, 1.6f, "metal");
    }
    // Turns the finished figure, item and shield included, about the hip. This happens before
    // render measures the core parts, so a person tipped by 90 degrees is fitted by its lying
    // extent and rests on the bottom of the box.
    rotateAll(p, 0, hip, pose.get("rot"));
}

// --- Four-legged animals ------------------------------------------------------------------------
// Unit space: a dog is about 24 units long and 16 tall, the body centre near the origin.

void quadruped(Parts& p, const Figure& f, const Pose& pose, bool rat) {
    const float len = rat ? 7.0f : 7.5f;
    const float bodyY = rat ? -4.5f : -9.0f;
    const float legLen = rat ? 2.4f : 3.8f;
    const float legR = rat ? 0.8f : 1.2f;
    const float sit = pose.get("sit");
    // Called twice, before and after the body is painted: the far pair in the dark material is
    // partly hidden by the body and the near pair lies over it. The offsets of -0.8 and 0.6 keep
    // the two pairs from covering each other when their angles match.
    auto legs = [&](bool far) {
        const std::string m = far ? "dark" : "fur";
        const float fa = pose.get(far ? "frontB" : "frontF"),
                    ba = pose.get(far ? "backB" : "backF");
        const Vec front{len * 0.65f + (far ? -0.8f : 0.6f), bodyY + 1.5f};
        const Vec fk = front + dir(fa) * legLen;
        // With straight legs a dog's front foot ends at -9 + 1.5 + 2 * 3.8 = 0.1, so the ground
        // lies close to y 0 and the body hangs from that height.
        p.capsule(front, fk, legR * 1.1f, legR, m, true);
        p.capsule(fk, fk + dir(fa - pose.get("kneeFront") * 0.5f) * legLen, legR, legR * 0.9f, m,
                  true);
        const Vec back{-len * 0.6f + (far ? -0.8f : 0.6f), bodyY + 1.0f};
        // Sitting is a switch at 0.5, not a blend: a haunch and a foot lying flat replace the hind
        // leg, and the return skips the normal one. The front leg has already been added by then,
        // so its joints still apply.
        if (sit > 0.5f) {
            p.ellipse(back + Vec{0.5f, 2.5f}, legLen * 0.9f, legLen * 0.55f, m, true);
            p.capsule(back + Vec{2.0f, 4.0f}, back + Vec{4.5f, 4.8f}, legR, m, true);
            return;
        }
        const Vec bk = back + dir(ba) * legLen;
        p.capsule(back, bk, legR * 1.4f, legR, m, true);
        p.capsule(bk, bk + dir(ba - pose.get("kneeBack", 30)) * legLen, legR, legR * 0.9f, m, true);
    };
    const std::size_t start = p.list.size();
    legs(true);
    // Tail.
    const Vec tailRoot{-len, bodyY - (rat ? 0.0f : 1.0f)};
    if (rat) {
        // The rat's tail bends in two steps: -70 runs back and slightly down, -110 back and
        // slightly up, and the tail joint is added to both so the curve keeps its shape as it
        // moves.
        const Vec mid = tailRoot + dir(-70 + pose.get("tail")) * 5.0f;
        p.capsule(tailRoot, mid, 0.7f, 0.5f, "tail");
        p.capsule(mid, mid + dir(-110 + pose.get("tail")) * 5.0f, 0.5f, 0.3f, "tail");
    } else {
        // At rest, -140 points up and to the back; a tail value of 50 brings it to -90, level
        // behind the dog.
        p.capsule(tailRoot, tailRoot + dir(-140 + pose.get("tail")) * 6.0f, 1.1f, 0.6f, "fur");
    }
    p.ellipse({0, bodyY}, len, rat ? 3.0f : 3.8f, "fur", true);
    if (!rat)
        p.ellipse({len * 0.55f, bodyY + 0.5f}, 3.6f, 3.6f, "fur", true);
    p.ellipse({0.5f, bodyY + (rat ? 1.5f : 2.0f)}, len * 0.7f, 1.4f, "belly");
    legs(false);
    // Head.
    const Vec neck{len * 0.8f, bodyY - 1.0f};
    // A neck value of 0 aims at 150 degrees, up and forwards. Adding raises the head towards 180,
    // straight up, and a value of -60 stretches it level to the front.
    const Vec h = neck + dir(150 + pose.get("neck")) * (rat ? 2.5f : 4.0f);
    const std::size_t headFrom = p.list.size();
    if (rat) {
        p.polygon({h + Vec{-2.2f, -2.0f}, h + Vec{4.5f, 0.8f}, h + Vec{-2.0f, 2.2f}}, "fur", true);
        p.ellipse(h + Vec{-0.8f, -2.2f}, 1.5f, 1.5f, "belly");
        p.dot(h + Vec{4.4f, 0.6f}, 0.6f, "nose");
        p.dot(h + Vec{1.0f, -0.3f}, 0.5f, "eye");
    } else {
        p.ellipse(h, 3.2f, 3.0f, "fur", true);
        // Opening the jaw lifts the muzzle and lowers the front of the mouth line drawn below: at
        // jaw 20 the muzzle rises by 1 unit and the mouth's front end drops by 1.6.
        p.ellipse(h + Vec{3.0f, 1.0f - pose.get("jaw") * 0.05f}, 2.6f, 1.6f, "belly", true);
        p.polygon(
            {h + Vec{-2.2f, -1.5f}, h + Vec{-0.4f, -5.5f + pose.get("ears")}, h + Vec{0.6f, -2.0f}},
            "dark", true);
        p.dot(h + Vec{5.2f, 0.4f}, 0.8f, "nose");
        p.dot(h + Vec{1.2f, -0.9f}, 0.55f, "eye");
        if (pose.get("jaw") > 0)
            p.stroke(h + Vec{1.5f, 2.4f}, h + Vec{4.5f, 2.0f + pose.get("jaw") * 0.08f}, 0.5f,
                     "mouth");
        if (option(f, "collar", "no") == "yes")
            p.stroke(neck + Vec{-0.5f, -2.5f}, neck + Vec{0.8f, 2.0f}, 0.6f, "accent");
    }
    // The head is turned about the neck first and the whole animal about its body centre second.
    // In the other order the neck would already have moved, and the head would turn about a point
    // beside it. The collar is added after headFrom, so it follows the head.
    rotateAll(p, headFrom, neck, pose.get("headTilt"));
    rotateAll(p, start, {0, bodyY}, pose.get("rot"));
}

// --- A bird -------------------------------------------------------------------------------------

void bird(Parts& p, const Pose& pose) {
    // wing: degrees above level, the tip sweeping back.
    const float wing = pose.get("wing");
    const Vec root{0.5f, -1.0f};
    // A wing value of 0 points straight back and 90 straight up. The far wing follows with 80
    // percent of the angle and is 8 units long against 9, so its edge stays visible behind the
    // near one during a beat.
    p.polygon({root + Vec{1.0f, 0}, root + dir(-90 - wing * 0.8f) * 8.0f, root + Vec{-3.0f, 0.5f}},
              "dark", true);
    p.polygon({{-4.0f, -1.0f},
               {-9.5f, -3.0f + pose.get("tail")},
               {-8.0f, 0.0f},
               {-9.5f, 2.0f + pose.get("tail")}},
              "dark", true);
    p.ellipse({0, 0}, 5.0f, 3.2f, "body", true);
    p.ellipse({0.8f, 1.3f}, 3.6f, 1.7f, "belly");
    p.ellipse({4.4f, -1.6f}, 2.6f, 2.4f, "body", true);
    p.polygon({{6.2f, -2.6f}, {9.8f, -1.2f}, {6.2f, -0.2f}}, "beak", true);
    p.dot({5.2f, -2.2f}, 0.85f, "white");
    p.dot({5.4f, -2.2f}, 0.5f, "eye");
    const Vec tip = root + dir(-90 - wing) * 9.0f;
    p.polygon({root + Vec{2.0f, 0.3f}, tip + Vec{1.0f, 0}, tip, root + Vec{-3.5f, 1.0f}}, "wing",
              true);
    p.stroke(root + Vec{1.6f, 0.2f}, tip + Vec{0.8f, 0}, 0.35f, "belly");
    // The legs are strokes and therefore not core, so showing or hiding them does not shift or
    // resize the bird.
    if (pose.get("legs") > 0) {
        p.stroke({0.5f, 2.8f}, {1.5f, 5.0f}, 0.45f, "beak");
        p.stroke({-1.0f, 2.8f}, {0.0f, 5.0f}, 0.45f, "beak");
    }
    rotateAll(p, 0, {0, 0}, pose.get("rot"));
}

// --- A gator ------------------------------------------------------------------------------------

// Unit space: about 42 units from tail tip to snout, the water line at y 0. jaw opens the jaws
// (degrees), step swings the legs, reach stretches them out (0 tucked .. 1 splayed), arch bends
// the spine (the front half up, the hind half down), tail sways the tail, rot tips the whole.
void gator(Parts& p, const Pose& pose) {
    const float jaw = pose.get("jaw"), step = pose.get("step"), reach = pose.get("reach");
    const float arch = pose.get("arch"), sway = pose.get("tail");
    const float bodyY = -4.5f;
    auto leg = [&](Vec hip, bool front, bool far) {
        const std::string m = far ? "dark" : "skin";
        // Diagonal legs move together: with step 15 the near front and far hind legs swing by +15
        // while the far front and near hind ones swing by -15.
        const float swing = (front ? step : -step) * (far ? -1.0f : 1.0f);
        const float thigh = front ? 10.0f + 60.0f * reach + swing : -20.0f - 65.0f * reach + swing;
        // The lower leg straightens as reach grows. A tucked front leg without step has its thigh
        // at 10 and its shin at -30; at reach 1 both are at 70. The hind leg goes from -20 and 25
        // to -85 for both.
        const float shin = thigh + (front ? -40.0f : 45.0f) * (1.0f - reach);
        const Vec knee = hip + dir(thigh) * 2.8f;
        const Vec foot = knee + dir(shin) * 2.6f;
        p.capsule(hip, knee, 1.5f, 1.1f, m, true);
        p.capsule(knee, foot, 1.0f, 0.8f, m, true);
        const Vec toe = dir(shin + (front ? 80.0f : 95.0f));
        p.capsule(foot, foot + toe * 1.8f, 0.7f, 0.4f, m, true);
    };
    // The hind half: far hind leg, tail in tapering segments, near hind leg.
    const std::size_t hind = p.list.size();
    leg({-6.0f, bodyY + 1.5f}, false, true);
    Vec at{-8.5f, bodyY - 0.5f};
    float r = 3.4f;
    for (int i = 0; i < 5; ++i) {
        // The sway is multiplied by the segment's number, so the tail curls instead of turning
        // stiffly: at a sway of 2 the first segment is turned by 6 degrees and the fifth by 30.
        const float angle = -92.0f + sway * static_cast<float>(i + 1) * 3.0f - 2.0f * arch / 5.0f;
        const Vec next = at + dir(angle) * 3.0f;
        p.capsule(at, next, r, r * 0.75f, "skin", true);
        p.dot(at + Vec{0.0f, -r * 0.8f}, 0.55f, "dark");
        at = next;
        // Matches the end radius of the segment just added, so the next one starts at the same
        // thickness and the taper has no step. The radii go 3.4, 2.55, 1.91 and so on.
        r *= 0.75f;
    }
    leg({-5.0f, bodyY + 2.0f}, false, false);
    rotateAll(p, hind, {-2.0f, bodyY}, arch * 0.5f);
    // The front half: far front leg, then (after the trunk) the near one and the head.
    const std::size_t farFront = p.list.size();
    leg({6.0f, bodyY + 1.5f}, true, true);
    // The far front leg has to be painted before the trunk, so it cannot share one turn with the
    // head and the near leg. Pivot and angle must stay equal to the later turn of the front half,
    // or the two front legs come apart when the spine bends.
    rotateAll(p, farFront, {2.0f, bodyY}, -arch * 0.5f);
    // Trunk: back, belly plates, a ridge of scutes and spots.
    p.ellipse({0, bodyY}, 10.0f, 4.4f, "skin", true);
    p.ellipse({0.5f, bodyY + 2.4f}, 8.0f, 1.7f, "belly");
    for (int i = -3; i <= 3; ++i)
        p.stroke({static_cast<float>(i) * 2.2f, bodyY + 1.4f},
                 {static_cast<float>(i) * 2.2f + 0.4f, bodyY + 3.4f}, 0.3f, "scute");
    for (int i = -4; i <= 3; ++i)
        p.polygon({{static_cast<float>(i) * 2.3f - 0.9f, bodyY - 3.6f},
                   {static_cast<float>(i) * 2.3f + 0.2f, bodyY - 5.4f},
                   {static_cast<float>(i) * 2.3f + 1.0f, bodyY - 3.6f}},
                  "dark");
    for (int i = -2; i <= 2; ++i)
        p.dot({static_cast<float>(i) * 3.0f + 1.0f, bodyY - 1.2f}, 0.55f, "dark");
    const std::size_t front = p.list.size();
    leg({5.0f, bodyY + 2.0f}, true, false);
    // Head: the mouth's inside, the lower jaw dropping by half the upper one's lift, the long
    // upper jaw with its eye bump, nostril and teeth.
    const Vec hinge{9.0f, bodyY - 0.5f};
    // The inside of the mouth is left out for a nearly shut jaw. It is painted before both jaws,
    // so they cover its upper and lower edges and only the gap shows red.
    if (jaw > 4.0f)
        p.polygon({hinge + Vec{-0.5f, 0.0f}, hinge + Vec{9.0f, -jaw * 0.11f},
                   hinge + Vec{9.0f, jaw * 0.06f + 0.8f}},
                  "mouth");
    const std::size_t lower = p.list.size();
    p.polygon({hinge + Vec{-1.0f, 0.2f}, hinge + Vec{11.0f, 0.5f}, hinge + Vec{10.6f, 1.8f},
               hinge + Vec{-1.0f, 2.8f}},
              "belly", true);
    for (int i = 0; i < 4; ++i)
        p.dot(hinge + Vec{2.5f + 2.2f * static_cast<float>(i), 0.0f}, 0.4f, "teeth");
    // Turned about the hinge on its own, together with the teeth added since lower. The upper jaw
    // takes the full angle the other way, so jaw 20 opens the mouth by 30 degrees in total.
    rotateAll(p, lower, hinge, jaw * 0.5f);
    const std::size_t upper = p.list.size();
    p.polygon({hinge + Vec{-2.0f, -3.4f}, hinge + Vec{2.5f, -3.6f}, hinge + Vec{12.0f, -1.2f},
               hinge + Vec{12.2f, 0.4f}, hinge + Vec{-1.0f, 0.6f}},
              "skin", true);
    p.ellipse(hinge + Vec{1.0f, -3.4f}, 1.7f, 1.3f, "skin", true);
    p.dot(hinge + Vec{1.3f, -3.7f}, 0.6f, "eye");
    p.stroke(hinge + Vec{1.3f, -4.1f}, hinge + Vec{1.3f, -3.3f}, 0.2f, "dark");
    p.dot(hinge + Vec{11.4f, -1.0f}, 0.35f, "dark");
    for (int i = 0; i < 5; ++i)
        p.dot(hinge + Vec{2.0f + 2.1f * static_cast<float>(i), 0.9f}, 0.4f, "teeth");
    // The eye, its bump, the nostril and the upper teeth were added after upper, so they rise with
    // the upper jaw.
    rotateAll(p, upper, hinge, -jaw);
    // Must follow the two jaw turns, because the hinge was given in the unbent position. It
    // carries the near front leg and the whole head; the turn by rot comes last for the same
    // reason.
    rotateAll(p, front, {2.0f, bodyY}, -arch * 0.5f);
    rotateAll(p, 0, {0, bodyY}, pose.get("rot"));
}

// --- A frog-like hopper -------------------------------------------------------------------------

void hopper(Parts& p, const Pose& pose) {
    const float stretch = pose.get("stretch");
    p.capsule({-3.0f, -2.0f}, {-4.5f - stretch * 2.0f, 0.0f + stretch * 1.0f}, 1.6f, 1.0f, "dark",
              true);
    // The body rises by stretch and grows taller by half of it, while the hind feet trail back and
    // down and the front foot stays at y 0. At stretch 1 the centre is at -5.5 and the half height
    // is 4.7.
    p.ellipse({0, -4.5f - stretch}, 5.5f, 4.2f + stretch * 0.5f, "skin", true);
    p.ellipse({0.8f, -3.2f - stretch}, 3.8f, 2.2f, "belly");
    p.ellipse({2.5f, -8.5f - stretch}, 1.8f, 1.8f, "skin", true);
    p.ellipse({-1.0f, -8.8f - stretch}, 1.7f, 1.7f, "skin", true);
    p.dot({3.0f, -8.8f - stretch}, 0.7f, "eye");
    p.dot({-0.6f, -9.0f - stretch}, 0.6f, "eye");
    p.stroke({2.5f, -5.0f - stretch}, {5.0f, -5.2f - stretch}, 0.4f, "eye");
    p.capsule({-2.0f, -2.0f}, {-0.5f - stretch, 0.2f + stretch}, 1.6f, 1.1f, "skin", true);
    p.capsule({3.0f, -2.5f - stretch}, {4.0f, 0.0f}, 0.9f, "skin", true);
}

// --- A drone, a fly -----------------------------------------------------------------------------

void drone(Parts& p, const Pose& pose) {
    // Narrows the rotor lines about their hubs to suggest spinning: 1 draws them 9 units wide, 0.2
    // only 1.8. They are strokes, so the changing width does not affect the drone's fit.
    const float blade = pose.get("blade", 1.0f);
    p.stroke({-7.0f, -4.0f}, {7.0f, -4.0f}, 0.6f, "metal");
    p.stroke({-7.0f, -4.0f}, {-7.0f, -5.5f}, 0.5f, "metal");
    p.stroke({7.0f, -4.0f}, {7.0f, -5.5f}, 0.5f, "metal");
    p.stroke({-7.0f - 4.5f * blade, -5.8f}, {-7.0f + 4.5f * blade, -5.8f}, 0.45f, "rotor");
    p.stroke({7.0f - 4.5f * blade, -5.8f}, {7.0f + 4.5f * blade, -5.8f}, 0.45f, "rotor");
    p.capsule({-3.0f, 1.5f}, {-4.5f, 4.5f}, 0.5f, "dark");
    p.capsule({3.0f, 1.5f}, {4.5f, 4.5f}, 0.5f, "dark");
    p.ellipse({0, 0}, 6.0f, 3.6f, "body", true);
    p.ellipse({0, -2.4f}, 3.2f, 2.0f, "dark", true);
    p.ellipse({2.8f, 0.6f}, 1.6f, 1.6f, "dark");
    p.dot({3.2f, 0.5f}, 0.8f, "eye");
    rotateAll(p, 0, {0, 0}, pose.get("rot"));
}

// A fly: striped abdomen, thorax, head with a big eye, legs, and two veined wings that beat
// (wing: 1 raised .. -1 lowered).
void fly(Parts& p, const Pose& pose) {
    const float wing = pose.get("wing");
    auto wingAt = [&](Vec c, float angle) {
        // The wings are not core, so the beat does not make the body jump in its box.
        p.ellipse(c, 2.7f, 1.1f, "wing", false, angle);
        // dir(angle + 90) is the ellipse's long axis: at angle 0 it is (1, 0), and a positive
        // angle raises its front end just as it does for the ellipse. The vein therefore stays on
        // the wing at each angle.
        p.stroke(c - dir(angle + 90.0f) * 1.8f, c + dir(angle + 90.0f) * 1.6f, 0.2f, "dark");
    };
    // The far wing is added before the body and the near one after it, and their angles change in
    // opposite directions: at wing 1 they are 8 and -6, at -1 they are -48 and 50.
    wingAt({-1.2f, -2.0f - wing * 0.6f}, -20.0f + wing * 28.0f);
    p.stroke({-0.6f, 1.2f}, {-1.6f, 2.9f}, 0.25f, "dark");
    p.stroke({0.8f, 1.2f}, {1.4f, 2.9f}, 0.25f, "dark");
    p.stroke({1.6f, 0.9f}, {2.8f, 2.4f}, 0.25f, "dark");
    p.ellipse({-2.0f, 0.3f}, 2.3f, 1.6f, "body", true);
    for (const float x : {-3.0f, -1.8f})
        p.stroke({x, -1.0f}, {x, 1.6f}, 0.3f, "dark");
    p.ellipse({0.7f, -0.1f}, 1.5f, 1.4f, "dark", true);
    p.ellipse({2.6f, 0.1f}, 1.3f, 1.3f, "body", true);
    p.ellipse({3.0f, -0.2f}, 0.9f, 1.0f, "eye", true);
    p.dot({3.2f, -0.5f}, 0.3f, "white");
    wingAt({0.0f, -2.2f - wing * 0.6f}, 22.0f - wing * 28.0f);
}

// --- Machines: drawn to fill their box (unit space 0..16 each way) -------------------------------

// A tracked work robot, front towards +x: treads whose cleats creep with "tread" (0..1), a hatch
// on its back that lifts by "hatch" degrees over a glowing charge ("glow", "fire" for the shot
// leaving), a visor with an eye ("look"; "broken" puts it out) and a pounding arm ("arm" from
// straight down, "elbow" bending the forearm on).
void robot(Parts& p, const Pose& pose) {
    const float tread = pose.get("tread"), hatch = pose.get("hatch");
    const bool broken = pose.get("broken") > 0.5f;
    // Exhaust stack behind the hatch.
    p.capsule({2.6f, 4.5f}, {2.6f, 1.4f - pose.get("puff")}, 0.8f, 0.7f, "metal", true);
    p.capsule({2.6f, 1.4f - pose.get("puff")}, {2.6f, 1.0f - pose.get("puff")}, 1.0f, "dark");
    // Treads: a belt round four wheels, cleats along its top.
    p.capsule({2.0f, 14.0f}, {14.0f, 14.0f}, 2.0f, "dark", true);
    for (int i = 0; i < 4; ++i) {
        const Vec c{2.6f + 3.6f * static_cast<float>(i), 14.0f};
        p.ellipse(c, 1.3f, 1.3f, "metal");
        const Vec spoke = dir(45.0f + 90.0f * tread) * 1.1f;
        p.stroke(c - spoke, c + spoke, 0.25f, "dark");
    }
    for (int i = 0; i < 8; ++i) {
        // The cleats are 1.8 units apart, so at tread 1 each stands where the next one stood at
        // tread 0, and repeating the joint from 0 to 1 lets the row creep on without a visible
        // jump.
        const float x = 1.2f + 1.8f * (static_cast<float>(i) + tread);
        p.stroke({x, 12.2f}, {x + 0.5f, 12.2f}, 0.3f, "outline");
    }
    // Hull: sloped front, a seam, rivets and a hazard band above the treads.
    p.polygon(
        {{1.0f, 11.8f}, {1.0f, 5.2f}, {2.4f, 3.6f}, {11.5f, 3.6f}, {14.8f, 5.6f}, {14.8f, 11.8f}},
        "body", true);
    p.polygon({{1.3f, 10.2f}, {14.5f, 10.2f}, {14.5f, 11.6f}, {1.3f, 11.6f}}, "accent");
    for (int i = 0; i < 6; ++i) {
        const float x = 2.0f + 2.2f * static_cast<float>(i);
        p.stroke({x, 11.5f}, {x + 1.0f, 10.3f}, 0.3f, "outline");
    }
    p.stroke({1.4f, 7.6f}, {10.0f, 7.6f}, 0.25f, "dark");
    p.stroke({6.2f, 4.0f}, {6.2f, 10.0f}, 0.25f, "dark");
    for (const Vec r : {Vec{2.0f, 5.0f}, Vec{2.0f, 9.2f}, Vec{9.6f, 9.2f}, Vec{5.4f, 9.2f}})
        p.dot(r, 0.35f, "metal");
    // Hatch: the well, the charge glowing in it, and the lid on its hinge.
    if (hatch > 1.0f) {
        p.polygon({{3.6f, 3.7f}, {9.4f, 3.7f}, {8.8f, 5.0f}, {4.2f, 5.0f}}, "outline");
        const float glow = pose.get("glow");
        if (glow > 0.0f)
            p.dot({6.5f, 4.0f - pose.get("fire") * 2.5f}, 0.8f + glow * 0.9f, "eye");
        if (pose.get("fire") > 0.0f)
            p.dot({6.5f, 3.4f - pose.get("fire") * 2.5f}, 0.5f, "white");
    }
    const std::size_t lid = p.list.size();
    p.polygon({{3.3f, 3.0f}, {9.7f, 3.0f}, {9.7f, 3.9f}, {3.3f, 3.9f}}, "metal", true);
    p.stroke({4.3f, 3.2f}, {8.7f, 3.2f}, 0.2f, "dark");
    // The pivot is the lid's rear end and the angle is negated, so a positive hatch value raises
    // the front end of the lid.
    rotateAll(p, lid, {3.3f, 3.6f}, -hatch);
    // Visor and eye at the front.
    p.polygon({{10.8f, 4.6f}, {13.6f, 5.6f}, {14.2f, 8.4f}, {10.8f, 8.4f}}, "dark", true);
    if (broken) {
        p.stroke({11.4f, 6.0f}, {13.4f, 7.6f}, 0.3f, "outline");
    } else {
        p.ellipse({12.6f + pose.get("look") * 0.6f, 6.6f}, 1.0f, 0.8f, "eye");
        p.dot({12.9f + pose.get("look") * 0.6f, 6.3f}, 0.3f, "white");
    }
    // The arm: shoulder joint, upper arm, forearm and a hammer fist.
    const Vec shoulder{11.2f, 9.0f};
    // The forearm's angle is the sum of both joints, so with the values given here it is 80,
    // nearly level to the front. Changing arm alone swings the whole limb with its bend kept.
    const float upper = pose.get("arm", 20.0f), fore = upper + pose.get("elbow", 60.0f);
    const Vec elbow = shoulder + dir(upper) * 3.4f;
    const Vec wrist = elbow + dir(fore) * 3.2f;
    p.capsule(shoulder, elbow, 1.0f, 0.8f, "metal", true);
    p.capsule(elbow, wrist, 0.8f, 0.7f, "metal", true);
    p.dot(elbow, 0.45f, "dark");
    const Vec d = dir(fore), side{d.y, -d.x};
    const Vec f = wrist + d * 0.6f;
    // The fist is a block 2.6 units across and 2.2 long, built on d and side so that it turns with
    // the forearm.
    p.polygon(
        {f - side * 1.3f, f + side * 1.3f, f + side * 1.3f + d * 2.2f, f - side * 1.3f + d * 2.2f},
        "body", true);
    p.stroke(f + d * 1.1f - side * 1.2f, f + d * 1.1f + side * 1.2f, 0.25f, "dark");
    // Added after the arm so that the joint disc covers the round end of the upper arm.
    p.ellipse(shoulder, 1.4f, 1.4f, "dark", true);
    p.dot(shoulder, 0.5f, "metal");
    if (broken) {
        p.dot({5.0f, 6.0f}, 0.5f, "white");
        p.dot({8.0f, 9.0f}, 0.4f, "eye");
    }
    // Rocks the robot about the middle of its tread belt, so the treads stay roughly in place
    // while the top moves furthest.
    rotateAll(p, 0, {8.0f, 14.0f}, pose.get("rot"));
}

// A pod hanging from its mount: a red lamp ("light" lit), a banded shell and a hatch under it
// whose two doors swing down by "hatch" (0 shut .. 1 open) to show the missile's nose.
void pod(Parts& p, const Pose& pose) {
    // The limits keep the doors from swinging past 80 degrees or folding upwards into the shell
    // when a pose gives a value outside 0 to 1.
    const float open = std::clamp(pose.get("hatch"), 0.0f, 1.0f);
    p.polygon({{5.0f, 0.0f}, {11.0f, 0.0f}, {10.0f, 2.4f}, {6.0f, 2.4f}}, "dark", true);
    p.dot({6.5f, 0.9f}, 0.4f, "metal");
    p.dot({9.5f, 0.9f}, 0.4f, "metal");
    if (open > 0.0f) {
        // The dark opening reaches its full width at two thirds of the way, ahead of the doors.
        // Opening and missile are painted before the shell, so what lies above the shell's lower
        // edge at 11.5 stays hidden.
        p.ellipse({8.0f, 11.4f}, 4.6f * std::min(1.0f, open * 1.5f), 1.4f, "outline", true);
        p.polygon({{6.4f, 11.0f},
                   {9.6f, 11.0f},
                   {9.2f, 11.6f + 2.0f * open},
                   {8.0f, 12.4f + 2.6f * open},
                   {6.8f, 11.6f + 2.0f * open}},
                  "eye", true);
        p.dot({7.4f, 11.8f + 1.6f * open}, 0.35f, "white");
    }
    p.polygon({{2.0f, 2.0f},
               {14.0f, 2.0f},
               {15.6f, 5.0f},
               {15.2f, 9.4f},
               {13.0f, 11.5f},
               {3.0f, 11.5f},
               {0.8f, 9.4f},
               {0.4f, 5.0f}},
              "body", true);
    p.polygon({{0.6f, 5.0f}, {15.4f, 5.0f}, {15.4f, 6.4f}, {0.6f, 6.4f}}, "metal");
    for (const float x : {3.5f, 6.5f, 9.5f, 12.5f})
        p.stroke({x, 7.6f}, {x, 9.6f}, 0.3f, "dark");
    p.ellipse({8.0f, 3.5f}, 1.3f, 1.0f, "dark");
    p.dot({8.0f, 3.4f}, 0.7f, pose.get("light") > 0.5f ? "eye" : "outline");
    const std::size_t left = p.list.size();
    p.polygon({{3.0f, 10.9f}, {8.0f, 10.9f}, {8.0f, 12.0f}, {3.0f, 12.0f}}, "metal", true);
    // Each door is hinged at its outer end, so the signs differ: a positive turn lowers the left
    // door's inner end and a negative one lowers the right door's.
    rotateAll(p, left, {3.0f, 11.4f}, open * 80.0f);
    const std::size_t right = p.list.size();
    p.polygon({{8.0f, 10.9f}, {13.0f, 10.9f}, {13.0f, 12.0f}, {8.0f, 12.0f}}, "metal", true);
    rotateAll(p, right, {13.0f, 11.4f}, -open * 80.0f);
}

// A crane trolley, flat so that the rail stays low: the rail it runs on across the top, two
// wheels ("turn" spins their spokes) on hangers under it, the cab with its lamp ("light") and
// the hoist drum in the middle, and the cable going down from the drum to a hook at the bottom
// of the square, where the chain's first link hangs.
void trolley(Parts& p, const Pose& pose) {
    // The rail runs 2 units past the 16-unit square on both sides. Since render clips to the image
    // and not to the area, these ends are painted beside the area when the image has room there.
    p.polygon({{-2.0f, 0.0f}, {18.0f, 0.0f}, {18.0f, 0.75f}, {-2.0f, 0.75f}}, "dark", true);
    for (int i = 0; i < 6; ++i)
        p.dot({-0.5f + 3.4f * static_cast<float>(i), 0.37f}, 0.25f, "metal");
    for (const float x : {4.0f, 12.0f}) {
        p.polygon({{x - 0.8f, 1.2f}, {x + 0.8f, 1.2f}, {x + 1.4f, 2.4f}, {x - 1.4f, 2.4f}}, "metal",
                  true);
        p.ellipse({x, 1.35f}, 1.5f, 0.9f, "metal", true);
        // The wheels are drawn flattened, 0.9 high for 1.5 wide, and the spoke's y is multiplied
        // by the same 0.6 so that it stays within the rim. It is one line through the hub, so the
        // picture repeats after half a turn.
        const Vec spoke = dir(pose.get("turn")) * 1.2f;
        p.stroke(Vec{x, 1.35f} - Vec{spoke.x, spoke.y * 0.6f},
                 Vec{x, 1.35f} + Vec{spoke.x, spoke.y * 0.6f}, 0.25f, "dark");
        p.dot({x, 1.35f}, 0.35f, "dark");
    }
    // The cable starts at 6.4, just above the cab's lower edge at 6.5, and is painted before the
    // cab, so no gap opens between them.
    p.polygon({{7.7f, 6.4f}, {8.3f, 6.4f}, {8.3f, 14.8f}, {7.7f, 14.8f}}, "metal", true);
    p.polygon({{7.1f, 14.7f}, {8.9f, 14.7f}, {8.9f, 16.0f}, {7.1f, 16.0f}}, "dark", true);
    p.polygon(
        {{1.0f, 2.1f}, {15.0f, 2.1f}, {15.0f, 5.9f}, {13.6f, 6.5f}, {2.4f, 6.5f}, {1.0f, 5.9f}},
        "body", true);
    p.polygon({{1.3f, 5.3f}, {14.7f, 5.3f}, {14.7f, 5.95f}, {1.3f, 5.95f}}, "accent");
    for (int i = 0; i < 7; ++i) {
        const float x = 1.8f + 2.0f * static_cast<float>(i);
        p.stroke({x, 5.9f}, {x + 1.0f, 5.35f}, 0.3f, "dark");
    }
    p.polygon({{11.0f, 2.7f}, {14.0f, 2.7f}, {14.0f, 4.5f}, {11.0f, 4.5f}}, "glass");
    p.stroke({11.4f, 3.0f}, {12.6f, 3.0f}, 0.2f, "white");
    p.ellipse({8.0f, 3.8f}, 2.2f, 1.5f, "metal", true);
    for (const float y : {3.3f, 4.3f})
        p.stroke({6.4f, y}, {9.6f, y}, 0.15f, "dark");
    p.dot({2.8f, 3.2f}, 0.6f, pose.get("light") > 0.5f ? "eye" : "dark");
}

void machine(Parts& p, const Figure& f, const Pose& pose) {
    // The shape option selects the drawing. An unknown name is not reported: it ends in the last
    // branch, like box itself. The coordinates run from 0 to 16, because render stretches this
    // square over the area.
    const std::string shape = option(f, "shape", "box");
    if (shape == "turret") {
        p.capsule({1.0f, 1.0f}, {15.0f, 1.0f}, 1.2f, "dark", true);
        p.ellipse({8.0f, 6.0f}, 5.5f, 5.0f, "body", true);
        // The barrel's base is fixed and aim shifts its muzzle sideways in units, not degrees; an
        // aim of 3 puts the muzzle at x 11.
        p.capsule({8.0f, 8.0f}, {8.0f + pose.get("aim"), 15.0f}, 1.6f, 1.3f, "metal", true);
        p.dot({10.0f, 5.0f}, 1.0f, "eye");
    } else if (shape == "mine") {
        p.capsule({1.5f, 14.5f}, {14.5f, 14.5f}, 1.4f, "dark", true);
        p.ellipse({8.0f, 11.0f}, 7.0f, 6.0f, "body", true);
        p.ellipse({8.0f, 5.0f}, 1.6f, 1.6f, "metal");
        for (int i = 0; i < 3; ++i)
            p.dot({3.5f + 4.5f * static_cast<float>(i), 11.0f}, 0.8f, "dark");
    } else if (shape == "barrel") {
        // The two hoops are diameters at right angles, built from (cos, sin) and (-sin, cos), so
        // the drawing repeats after 90 degrees and a rolling cycle need not cover more than that.
        const float turn = pose.get("turn");
        p.ellipse({8.0f, 8.0f}, 7.5f, 7.5f, "wood", true);
        p.stroke({8.0f + 7.0f * std::cos(rad(turn)), 8.0f + 7.0f * std::sin(rad(turn))},
                 {8.0f - 7.0f * std::cos(rad(turn)), 8.0f - 7.0f * std::sin(rad(turn))}, 0.6f,
                 "metal");
        p.stroke({8.0f - 7.0f * std::sin(rad(turn)), 8.0f + 7.0f * std::cos(rad(turn))},
                 {8.0f + 7.0f * std::sin(rad(turn)), 8.0f - 7.0f * std::cos(rad(turn))}, 0.6f,
                 "metal");
        p.ellipse({8.0f, 8.0f}, 2.5f, 2.5f, "dark");
    } else if (shape == "saw") {
        const float turn = pose.get("turn");
        std::vector<Vec> teeth;
        for (int i = 0; i < 16; ++i) {
            const float a = turn + static_cast<float>(i) * 22.5f;
            // Sixteen corners 22.5 degrees apart alternate between radius 8.0 and 5.6, which gives
            // eight teeth touching the edge of the square. The outline repeats every 45 degrees.
            const float r = (i % 2) ? 5.6f : 8.0f;
            teeth.push_back({8.0f + r * std::cos(rad(a)), 8.0f + r * std::sin(rad(a))});
        }
        p.polygon(teeth, "metal", true);
        p.ellipse({8.0f, 8.0f}, 2.2f, 2.2f, "dark");
    } else if (shape == "rock") {
        p.polygon(
            {{3, 1}, {11, 0.5f}, {15.5f, 5}, {15, 12}, {10, 15.5f}, {3, 14.5f}, {0.5f, 9}, {1, 4}},
            "body", true);
        p.dot({5, 5}, 1.6f, "dark");
        p.dot({10.5f, 10}, 1.3f, "dark");
        p.dot({11, 4}, 0.9f, "dark");
    } else if (shape == "orb") {
        p.ellipse({8, 8}, 7.5f, 7.5f, "body", true);
        p.ellipse({8, 8}, 4.0f, 4.0f, "metal");
        p.dot({8 + pose.get("look") * 1.5f, 8}, 2.0f, "eye");
        p.dot({5.5f, 5}, 1.0f, "accent");
    } else if (shape == "bubble") {
        // What the width loses the height gains, so a wobble of 1 makes the bubble 13 units wide
        // and 17 high.
        p.ellipse({8, 8}, 7.5f - pose.get("wobble"), 7.5f + pose.get("wobble"), "body", true);
        p.dot({5, 5}, 1.5f, "accent");
    } else if (shape == "blade") {
        p.polygon({{1, 15}, {2.5f, 12.5f}, {14.5f, 0.5f}, {3.5f, 13.5f}}, "metal", true);
        p.capsule({0.8f, 12.2f}, {3.8f, 15.2f}, 0.8f, "accent", true);
    } else if (shape == "upright") {
        // A sword standing on its tip: blade, guard and hilt from the bottom up.
        p.polygon({{8, 15.8f}, {5.5f, 12}, {5.5f, 4}, {10.5f, 4}, {10.5f, 12}}, "metal", true);
        p.stroke({8, 13}, {8, 4.5f}, 0.5f, "white");
        p.capsule({1, 3.5f}, {15, 3.5f}, 1.0f, "accent", true);
        p.capsule({8, 3}, {8, 0.8f}, 1.4f, "wood", true);
    } else if (shape == "face") {
        // A big head on a neck between robed shoulders: closed shuts the eyes, angry slants the
        // brows, mouth opens the mouth; a shadow falls on the cheek away from the light.
        const float closed = pose.get("closed"), angry = pose.get("angry");
        p.polygon({{-0.5f, 16.5f},
                   {1.5f, 13.6f},
                   {5.5f, 12.6f},
                   {10.5f, 12.6f},
                   {14.5f, 13.6f},
                   {16.5f, 16.5f}},
                  "metal", true);
        p.stroke({5.0f, 13.4f}, {8.0f, 16.2f}, 0.35f, "accent");
        p.stroke({11.0f, 13.4f}, {8.0f, 16.2f}, 0.35f, "accent");
        p.capsule({8.0f, 11.0f}, {8.0f, 14.0f}, 2.6f, 2.9f, "dark", true);
        p.ellipse({2.3f, 7.6f}, 1.1f, 1.7f, "body", true);
        p.ellipse({13.7f, 7.6f}, 1.1f, 1.7f, "body", true);
        p.ellipse({8, 7.2f}, 5.9f, 6.1f, "body", true);
        p.ellipse({10.6f, 9.0f}, 3.2f, 3.9f, "shade", false, -25.0f);
        // ellipse() has no argument for flat, so the mark is set on the part just added. It keeps
        // this patch from getting lit and dark edges of its own, and it must come right after the
        // call.
        p.list.back().flat = true;
        p.ellipse({5.2f, 3.6f}, 1.6f, 1.0f, "highlight", false, 20.0f);
        p.list.back().flat = true;
        p.ellipse({8, 10.6f}, 3.9f, 1.9f, "dark");
        for (const float ex : {5.7f, 10.3f}) {
            if (closed > 0.5f)
                p.stroke({ex - 1.3f, 6.3f}, {ex + 1.3f, 6.3f}, 0.4f, "eye");
            else {
                p.ellipse({ex, 6.1f}, 1.4f, 1.6f, "white");
                p.dot({ex + 0.3f + pose.get("look"), 6.4f}, 0.7f, "eye");
            }
            // The sign flips at the middle of the face so that both brows fall towards the nose:
            // with angry 1 the left brow runs from 3.3 at its outer end to 4.7 at the inner one,
            // and the right brow mirrors it.
            const float lift = angry * (ex < 8 ? 1.0f : -1.0f);
            p.stroke({ex - 1.6f, 4.0f - lift * 0.7f}, {ex + 1.6f, 4.0f + lift * 0.7f}, 0.4f, "eye");
        }
        p.polygon({{8.0f, 6.6f}, {9.0f, 8.8f}, {7.4f, 8.8f}}, "shade");
        p.list.back().flat = true;
        p.ellipse({8, 10.8f}, 2.4f, 0.5f + pose.get("mouth") * 1.3f, "mouth");
        if (option(f, "cracked", "no") == "yes") {
            p.stroke({3.5f, 3.5f}, {5.2f, 7.2f}, 0.3f, "eye");
            p.stroke({5.2f, 7.2f}, {4.4f, 10.0f}, 0.3f, "eye");
            p.stroke({12.0f, 2.4f}, {10.9f, 5.0f}, 0.3f, "eye");
        }
    } else if (shape == "hand") {
        // An open hand or a fist on its wrist, a cuff round the wrist.
        const float fist = pose.get("fist");
        p.capsule({8.0f, 12.5f}, {8.0f, 16.5f}, 2.8f, 2.6f, "body", true);
        p.polygon({{4.6f, 14.2f}, {11.4f, 14.2f}, {11.8f, 16.5f}, {4.2f, 16.5f}}, "metal", true);
        p.stroke({4.6f, 14.6f}, {11.4f, 14.6f}, 0.4f, "accent");
        p.ellipse({8, 9.2f}, 6.0f, 4.6f, "body", true);
        for (int i = 0; i < 4; ++i) {
            const float x = 3.8f + 2.8f * static_cast<float>(i);
            const float len = (1.0f - fist) * (i == 0 || i == 3 ? 4.2f : 5.4f);
            // As fist goes to 1 both the length and the sideways spread shrink to nothing, and
            // each finger becomes a capsule with equal ends, painted as a round knuckle;
            // segmentDistance allows for that zero length. With an open hand the middle tips reach
            // y 0.2.
            const Vec tip{x + (static_cast<float>(i) - 1.5f) * 0.5f * (1 - fist), 5.6f - len};
            p.capsule({x, 5.6f}, tip, 1.2f, 1.0f, "body", true);
            if (fist < 0.5f)
                p.stroke({x - 0.6f, 5.6f - len * 0.45f}, {x + 0.6f, 5.6f - len * 0.45f}, 0.2f,
                         "dark");
            else
                p.stroke({x, 5.0f}, {x, 6.4f}, 0.25f, "dark");
        }
        p.capsule({13.5f, 10.0f}, {15.4f - fist * 2, 5.8f + fist * 2}, 1.4f, 1.2f, "body", true);
        p.stroke({4.5f, 11.6f}, {11.5f, 11.6f}, 0.3f, "dark");
    } else if (shape == "squid") {
        const float wave = pose.get("wave");
        for (int i = 0; i < 5; ++i) {
            const float x = 2.5f + 2.75f * static_cast<float>(i);
            // Neighbouring arms swing in opposite directions, so the squid's outline stays
            // balanced.
            const float sway = ((i % 2) ? wave : -wave) * 1.5f;
            p.capsule({x, 10}, {x + sway, 15.2f}, 1.3f, 0.7f, "dark", true);
        }
        p.ellipse({8, 7}, 7.5f, 6.5f, "body", true);
        // Closing flattens the eyes from a half height of 2.0 to 0.5, and the pupils are dropped
        // from 0.5 on, before the eye gets too flat to hold them.
        p.ellipse({5.2f, 6.5f}, 1.8f, 2.0f - pose.get("closed") * 1.5f, "white");
        p.ellipse({10.8f, 6.5f}, 1.8f, 2.0f - pose.get("closed") * 1.5f, "white");
        if (pose.get("closed") < 0.5f) {
            p.dot({5.6f, 6.8f}, 0.8f, "eye");
            p.dot({11.2f, 6.8f}, 0.8f, "eye");
        }
        p.dot({4, 3}, 0.8f, "accent");
        p.dot({11, 2.5f}, 0.6f, "accent");
    } else if (shape == "hull") {
        // A helicopter's fuselage, nose forwards (+x), skids below.
        p.polygon(
            {{0.5f, 5}, {4, 2}, {11, 1}, {15.5f, 6}, {15, 12}, {11, 15}, {3, 14.5f}, {0.5f, 11}},
            "body", true);
        p.polygon({{9.5f, 2.5f}, {12, 2.5f}, {14.5f, 6.5f}, {9.5f, 6.5f}}, "glass");
        p.stroke({2, 8.5f}, {13, 8.5f}, 0.5f, "dark");
        p.dot({4, 5.5f}, 1.0f, "accent");
    } else if (shape == "cockpit") {
        p.polygon({{0.5f, 2}, {9, 1}, {15.5f, 9}, {12, 15}, {0.5f, 15}}, "glass", true);
        p.polygon({{2, 3.5f}, {8, 3}, {12, 8}, {2, 8}}, "accent");
    } else if (shape == "wing") {
        p.capsule({1, 5}, {15, 5}, 3.5f, "body", true);
        p.capsule({2, 12}, {7, 12}, 2.5f, "metal", true);
        p.capsule({9, 12}, {14, 12}, 2.5f, "metal", true);
        p.dot({7.5f, 12}, 1.2f, "accent");
        p.dot({14.5f, 12}, 1.2f, "accent");
    } else if (shape == "tail") {
        p.polygon({{3, 0.5f}, {8, 0.5f}, {11, 9}, {15.5f, 11}, {15.5f, 15}, {5, 15}}, "body", true);
        p.ellipse({6, 4}, 3.0f - pose.get("blade"), 3.0f, "rotor");
    } else if (shape == "tentacle") {
        // Seven tapering segments from the base up, bending with wave, a ring between each two
        // and a sucker on the inner side of each.
        const float sway = pose.get("wave");
        Vec at{8.0f, 16.0f};
        float r = 6.5f;
        for (int i = 0; i < 7; ++i) {
            // The wave joint is a phase in radians here, not an angle in degrees: each segment
            // lags the one before by 0.9, and the bend stays within 14 degrees to either side of
            // straight up. Changing wave moves the curve along the tentacle.
            const float bend = std::sin(static_cast<float>(i) * 0.9f + sway) * 14.0f;
            const Vec next = at + dir(180.0f + bend) * 2.3f;
            p.capsule(at, next, r, r * 0.85f, "body", true);
            p.stroke(at + Vec{-r * 0.9f, 0.0f}, at + Vec{r * 0.9f, 0.0f}, 0.18f, "dark");
            p.ellipse(at + Vec{r * 0.45f, -1.1f}, r * 0.25f, 0.45f, "accent");
            at = next;
            r *= 0.8f;
        }
        // The tip uses wave directly as a sideways shift, 0.8 units per 1, so unlike the segments
        // it does not repeat after a full cycle of the sine.
        p.capsule(at, at + Vec{sway * 0.8f, -1.0f}, r, 0.4f, "body", true);
    } else if (shape == "robot") {
        robot(p, pose);
        if (option(f, "face", "right") == "left")
            for (Prim& prim : p.list) {
                for (Vec& v : prim.points)
                    v.x = 16.0f - v.x;
                prim.angle = -prim.angle;
            }
    } else if (shape == "pod") {
        pod(p, pose);
    } else if (shape == "trolley") {
        trolley(p, pose);
    } else if (shape == "coil") {
        // A tesla coil: a wide plinth, a narrow wound column and a ring on top.
        p.polygon({{0.5f, 16.0f}, {1.5f, 13.5f}, {14.5f, 13.5f}, {15.5f, 16.0f}}, "body", true);
        p.capsule({8.0f, 3.0f}, {8.0f, 14.0f}, 2.2f, "body", true);
        for (int i = 0; i < 5; ++i)
            p.capsule({5.0f, 4.5f + 2.0f * static_cast<float>(i)},
                      {11.0f, 4.5f + 2.0f * static_cast<float>(i)}, 0.6f, "metal", true);
        p.ellipse({8.0f, 2.0f}, 7.0f, 1.6f, "metal", true);
        p.ellipse({8.0f, 1.7f}, 4.0f, 0.7f, "accent");
    } else {
        // A plated box: panel, rivets, a light.
        p.polygon({{1.0f, 0.5f},
                   {15.0f, 0.5f},
                   {15.5f, 1.0f},
                   {15.5f, 15.0f},
                   {15.0f, 15.5f},
                   {1.0f, 15.5f},
                   {0.5f, 15.0f},
                   {0.5f, 1.0f}},
                  "body", true);
        p.polygon({{3.0f, 3.0f}, {13.0f, 3.0f}, {13.0f, 13.0f}, {3.0f, 13.0f}}, "metal");
        for (const Vec corner : {Vec{2, 2}, Vec{14, 2}, Vec{2, 14}, Vec{14, 14}})
            p.dot(corner, 0.6f, "dark");
        // The look joint moves this light up and down, whereas the orb and the face use it to move
        // the eye sideways.
        p.dot({10.5f, 6.0f + pose.get("look")}, 1.4f, "eye");
    }
}

// --- The kinds ---------------------------------------------------------------------------------

// How a kind's figure sits in its box: standing on the box's bottom, centred in it (fliers), or
// stretched over it (machines, drawn in a 16 x 16 unit square).
enum class Fit { Feet, Centre, Stretch };

using Build = void (*)(Parts&, const Figure&, const Pose&, const std::string& held);

// Ties a kind's name to its builder and its fit. The builder is a plain function pointer, so the
// lambdas in the table cannot capture anything; what they need comes through the arguments, and
// held is passed on for a person alone.
struct Kind {
    const char* name;
    Fit fit;
    Build build;
};

// Every kind of figure the manifests may name, with its skeleton and how it fits its box.
const Kind Kinds[] = {
    {"person", Fit::Feet,
     [](Parts& p, const Figure& f, const Pose& pose, const std::string& held) {
         person(p, f, pose, held);
     }},
    {"dog", Fit::Feet,
     [](Parts& p, const Figure& f, const Pose& pose, const std::string&) {
         quadruped(p, f, pose, false);
     }},
    {"rat", Fit::Feet,
     [](Parts& p, const Figure& f, const Pose& pose, const std::string&) {
         quadruped(p, f, pose, true);
     }},
    {"bird", Fit::Centre,
     [](Parts& p, const Figure&, const Pose& pose, const std::string&) { bird(p, pose); }},
    {"gator", Fit::Feet,
     [](Parts& p, const Figure&, const Pose& pose, const std::string&) { gator(p, pose); }},
    {"hopper", Fit::Feet,
     [](Parts& p, const Figure&, const Pose& pose, const std::string&) { hopper(p, pose); }},
    {"drone", Fit::Centre,
     [](Parts& p, const Figure&, const Pose& pose, const std::string&) { drone(p, pose); }},
    {"fly", Fit::Centre,
     [](Parts& p, const Figure&, const Pose& pose, const std::string&) { fly(p, pose); }},
    {"machine", Fit::Stretch,
     [](Parts& p, const Figure& f, const Pose& pose, const std::string&) { machine(p, f, pose); }},
};

// The names must match exactly, with upper and lower case told apart. The result points into the
// constant table, so it stays valid and must not be freed; an unknown name gives null.
const Kind* findKind(const std::string& name) {
    for (const Kind& k : Kinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

// --- Rasterising and shading ------------------------------------------------------------------

float segmentDistance(Vec p, Vec a, Vec b, float& t) {
    const Vec ab = b - a, ap = p - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // The zero check covers capsules whose two ends coincide, which would otherwise divide by
    // zero; they are then treated as a disc round a.
    t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec q = a + ab * t;
    return std::hypot(p.x - q.x, p.y - q.y);
}

bool inside(const Prim& prim, Vec p) {
    switch (prim.type) {
    case Prim::Capsule: {
        float t = 0;
        const float d = segmentDistance(p, prim.points[0], prim.points[1], t);
        // The radius is taken between the two ends by t: 1 and 2 at t 0.5 give 1.5, plus a tenth
        // of a pixel so that pixel centres right on the rim are included.
        return d <= prim.r1 + (prim.r2 - prim.r1) * t + 0.1f;
    }
    case Prim::Ellipse: {
        // Turns the pixel into the ellipse's axes instead of turning the ellipse, after which the
        // usual level formula applies.
        const Vec d = rotate(p, prim.points[0], prim.angle) - prim.points[0];
        // The half widths are kept at half a pixel or more, which also avoids a division by zero
        // for an ellipse squeezed flat by a pose.
        const float rx = std::max(prim.r1, 0.5f), ry = std::max(prim.r2, 0.5f);
        return (d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry) <= 1.05f;
    }
    case Prim::Polygon: {
        bool in = false;
        const auto& v = prim.points;
        // Counts the edges crossed to the right of p, an odd number meaning inside; j trails i by
        // one and starts at the last corner, which closes the outline. Comparing with > on both
        // ends counts a shared corner once and passes over level edges, so the division below
        // cannot be by zero. An empty list does not enter the loop.
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
            if ((v[i].y > p.y) != (v[j].y > p.y) &&
                p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                in = !in;
        return in;
    }
    }
    return false;
}

// Widens the box it is given and does not reset it, so callers start from an inverted one (1e9 to
// -1e9) and can collect several parts in it.
void bounds(const Prim& prim, float& x1, float& y1, float& x2, float& y2) {
    float rx = 0, ry = 0;
    if (prim.type == Prim::Capsule)
        rx = ry = std::max(prim.r1, prim.r2);
    else if (prim.type == Prim::Ellipse) {
        // A turned ellipse is bounded loosely by its larger radius.
        const bool level = std::fabs(std::remainder(prim.angle, 180.0f)) < 0.5f;
        // Half turns count as level too, since remainder(180, 180) is 0. For other angles the
        // larger radius is used both ways, which may make the box too big but does not cut the
        // ellipse.
        rx = level ? prim.r1 : std::max(prim.r1, prim.r2);
        ry = level ? prim.r2 : rx;
    }
    for (const Vec& v : prim.points) {
        x1 = std::min(x1, v.x - rx);
        y1 = std::min(y1, v.y - ry);
        x2 = std::max(x2, v.x + rx);
        y2 = std::max(y2, v.y + ry);
    }
}

std::uint32_t lighten(std::uint32_t c, float amount) {
    std::uint32_t out = c & 0xFFu;
    for (int s = 8; s < 32; s += 8) {
        const float v = static_cast<float>((c >> s) & 0xFFu);
        // Moves each channel a share of the way to 255: a value of 96 with amount 0.3 becomes 96 +
        // 47.7 = 143.7 and is stored as 143. Channels already at 255 stay there.
        const float n = v + (255.0f - v) * amount;
        out |= static_cast<std::uint32_t>(std::clamp(n, 0.0f, 255.0f)) << s;
    }
    return out;
}

// Looks for a colour in the figure first and in the built-in table second. A name found in neither
// comes out as 0xFF00FFFF, a bright magenta that makes a misspelt material easy to see in the
// picture.
std::uint32_t material(const Figure& f, const std::string& name) {
    const auto it = f.colours.find(name);
    if (it != f.colours.end())
        return it->second;
    static const std::map<std::string, std::uint32_t> defaults = {
        {"skin", 0xE8B888FFu},       {"hair", 0x4A3020FFu},  {"shirt", 0x6080A0FFu},
        {"pants", 0x384058FFu},      {"shoes", 0x282428FFu}, {"hat", 0x604030FFu},
        {"eye", 0x141018FFu},        {"wood", 0x9A6A3AFFu},  {"metal", 0x8890A0FFu},
        {"accent", 0x6A4A30FFu},     {"fur", 0xA07040FFu},   {"dark", 0x5A4030FFu},
        {"belly", 0xD0B090FFu},      {"nose", 0x181010FFu},  {"mouth", 0x801818FFu},
        {"tail", 0xC09090FFu},       {"body", 0x7080A0FFu},  {"wing", 0x5A3A2AFFu},
        {"beak", 0xE0A030FFu},       {"teeth", 0xF0F0E0FFu}, {"rotor", 0xD0D8E0FFu},
        {"scute", 0x708850FFu},      {"white", 0xF0F0F0FFu}, {"glass", 0x80B8E0FFu},
        {"outline", DefaultOutline}, {"shade", 0x303038FFu}, {"highlight", 0xE8E8E8FFu}};
    const auto d = defaults.find(name);
    return d == defaults.end() ? 0xFF00FFFFu : d->second;
}

void render(PixelImage& image, const Figure& f, Fit fit, Parts& parts, const Area& area,
            bool hang) {
    // Without parts, or with an empty or inverted area, the image stays untouched; the check also
    // keeps the divisions and box sizes below positive.
    if (parts.list.empty() || area.x2 <= area.x1 || area.y2 <= area.y1)
        return;
    const float boxW = static_cast<float>(area.x2 - area.x1);
    const float boxH = static_cast<float>(area.y2 - area.y1);
    // Fit: machines fill their box; the rest keep their proportions.
    float sx = 1, sy = 1, ox = 0, oy = 0;
    if (fit == Fit::Stretch) {
        // The two axes scale separately: an area of 32 by 16 pixels gives sx 2 and sy 1, so a
        // machine is stretched and does not keep its proportions.
        sx = boxW / 16.0f;
        sy = boxH / 16.0f;
        ox = static_cast<float>(area.x1);
        oy = static_cast<float>(area.y1);
    } else {
        float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
        for (const Prim& prim : parts.list)
            if (prim.core)
                bounds(prim, x1, y1, x2, y2);
        // The box is still inverted if no part was core, and then nothing is drawn at all.
        if (x2 <= x1)
            return;
        // A fixed scale from the figure keeps its size the same across poses and areas, where the
        // automatic one changes with the pose's extent. It is capped at 64 pixels per unit. With
        // the option's value as first argument, std::min passes a NaN through to the test below.
        float s = std::min(optionNumber(f, "scale", 0.0f), 64.0f);
        if (!(s > 0)) // also NaN
            s = std::min(boxH / (y2 - y1), 1.6f * boxW / (x2 - x1));
        sx = sy = s;
        // Centres the core box sideways. Below, its top goes to the area's top when hanging, its
        // middle to the area's middle for fliers, and its bottom to the area's bottom otherwise.
        ox = (static_cast<float>(area.x1) + boxW * 0.5f) - (x1 + x2) * 0.5f * s;
        if (hang)
            oy = static_cast<float>(area.y1) - y1 * s;
        else if (fit == Fit::Centre)
            oy = (static_cast<float>(area.y1) + boxH * 0.5f) - (y1 + y2) * 0.5f * s;
        else
            oy = static_cast<float>(area.y2) - y2 * s;
    }
    // Paint part ids into a buffer; 0 is empty.
    const int w = image.width, h = image.height;
    std::vector<int> owner(static_cast<std::size_t>(w) * h, 0);
    for (std::size_t i = 0; i < parts.list.size(); ++i) {
        // Works on a copy in pixel units; the colouring pass further down needs just the material
        // and the flat mark from the unscaled list.
        Prim prim = parts.list[i];
        float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
        for (Vec& v : prim.points)
            v = {ox + v.x * sx, oy + v.y * sy};
        // A capsule has one radius for both directions, so under unequal scaling it takes the
        // geometric mean: sx 4 and sy 1 give 2. Ellipses scale each radius with its own axis.
        const float rs = std::sqrt(sx * sy);
        prim.r1 *= prim.type == Prim::Ellipse ? sx : rs;
        prim.r2 *= prim.type == Prim::Ellipse ? sy : rs;
        if (!prim.flat && prim.type == Prim::Capsule) {
            // Keeps thin limbs from breaking into loose pixels at small scales. Flat strokes are
            // exempt and have the single-pixel rule below instead.
            prim.r1 = std::max(prim.r1, 0.6f);
            prim.r2 = std::max(prim.r2, 0.6f);
        }
        bounds(prim, x1, y1, x2, y2);
        // Clamped before converting, so absurd scales from the text cannot overflow an int.
        auto pixel = [](float v) { return static_cast<int>(std::clamp(v, -4096.0f, 4096.0f)); };
        // The extra pixel on each side makes room for the small tolerances in inside. The limits
        // are those of the image, so parts may be painted outside the area.
        const int px1 = std::max(0, pixel(std::floor(x1)) - 1);
        const int py1 = std::max(0, pixel(std::floor(y1)) - 1);
        const int px2 = std::min(w - 1, pixel(std::ceil(x2)) + 1);
        const int py2 = std::min(h - 1, pixel(std::ceil(y2)) + 1);
        bool any = false;
        for (int y = py1; y <= py2; ++y)
            for (int x = px1; x <= px2; ++x)
                if (inside(prim, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f})) {
                    // A later part overwrites the id of an earlier one, which is what turns list
                    // order into depth. Ids are the index plus 1, because 0 means empty.
                    owner[static_cast<std::size_t>(y) * w + x] = static_cast<int>(i) + 1;
                    any = true;
                }
        // Details too small to hit a pixel centre still get their nearest pixel.
        if (!any && prim.flat) {
            // Uses the part's first point: the centre of a dot or the starting end of a stroke.
            // That point may lie outside the image, hence the range check before writing.
            const int x = pixel(std::floor(prim.points[0].x));
            const int y = pixel(std::floor(prim.points[0].y));
            if (x >= 0 && y >= 0 && x < w && y < h)
                owner[static_cast<std::size_t>(y) * w + x] = static_cast<int>(i) + 1;
        }
    }
    // Reads as empty outside the image, so callers can ask for neighbours of border pixels, and a
    // figure cut off by the image's edge is shaded there as if it ended.
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : owner[static_cast<std::size_t>(y) * w + x];
    };
    // The table has an entry for outline, so the magenta value can come only from the figure
    // itself; in that case the default outline is used.
    const std::uint32_t outline =
        material(f, "outline") == 0xFF00FFFFu ? DefaultOutline : material(f, "outline");
    // Starts from the existing picture, so pixels that hold no part and touch none keep what was
    // drawn before. Neighbours are looked up in the id buffer, not in the colours, so the order in
    // which pixels are written does not matter.
    PixelImage out = image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int id = at(x, y);
            if (id == 0) {
                // The outline goes on empty pixels beside the figure, which costs the figure none
                // of its own but can reach a pixel past the area. Diagonal neighbours do not
                // count, so the line stays thin at corners.
                if (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1))
                    out.set(x, y, outline);
                continue;
            }
            const Prim& prim = parts.list[static_cast<std::size_t>(id - 1)];
            const std::uint32_t base = material(f, prim.material);
            if (prim.flat) {
                out.set(x, y, base);
                continue;
            }
            auto other = [&](int nx, int ny) {
                // An edge is a neighbouring pixel of another part or of none, unless that part is
                // flat; otherwise an eye or a belt would leave a shaded ring on the part beneath
                // it.
                const int n = at(nx, ny);
                return n != id && (n == 0 || !parts.list[static_cast<std::size_t>(n - 1)].flat);
            };
            // A darker seam where a part lies in front of another of a different material.
            auto behind = [&](int nx, int ny) {
                const int n = at(nx, ny);
                // Smaller ids were painted earlier and lie behind. Requiring a different material
                // keeps the seam away from thigh and shin or sleeve and shirt, which should read
                // as one surface.
                return n != 0 && n < id &&
                       parts.list[static_cast<std::size_t>(n - 1)].material != prim.material &&
                       !parts.list[static_cast<std::size_t>(n - 1)].flat;
            };
            std::uint32_t c = base;
            // The light comes from the upper left: edges at the bottom or right get darker, those
            // at the top or left lighter. The dark test comes first, so a part one pixel thick is
            // dark and not light.
            if (other(x, y + 1) || other(x + 1, y))
                c = shade(base, 0.68f);
            else if (other(x, y - 1) || other(x - 1, y))
                c = lighten(base, 0.3f);
            // Tested last so that the seam replaces whichever edge tone was picked above; it
            // starts again from base, so the two effects do not add up.
            if (behind(x, y + 1) || behind(x + 1, y) || behind(x, y - 1) || behind(x - 1, y))
                c = shade(base, 0.5f);
            out.set(x, y, c);
        }
    image = std::move(out);
}

} // namespace

bool knownKind(const std::string& kind) {
    return findKind(kind) != nullptr;
}

// Expects the name in w[1] and key=value words from w[2] on. The figure is built in a local and
// stored at the very end, so a statement that fails leaves the library as it was, with the reason
// in error.
bool Library::figureStatement(const std::vector<std::string>& w, std::string& error) {
    if (w.size() < 3) {
        error = "figure NAME kind=KIND [material=#RRGGBB ...] [option=value ...]";
        return false;
    }
    Figure f;
    for (std::size_t i = 2; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        // Rejects words without an equals sign and those with nothing before or after it. The
        // later look at value[0] depends on this check for a value that is not empty.
        if (eq == std::string::npos || eq == 0 || eq + 1 == w[i].size()) {
            error = "figure: expected key=value, got " + w[i];
            return false;
        }
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        // The value's form decides where it goes: hat=#604030 sets the colour of the hat material
        // and hat=cap the option, and a figure can have both. Names are not checked here, so a
        // misspelt option is stored and has no effect.
        if (key == "kind")
            f.kind = value;
        else if (value[0] == '#') {
            std::uint32_t c = 0;
            if (!parseColour(value, c)) {
                error = "figure: bad colour " + value;
                return false;
            }
            f.colours[key] = c;
        } else
            f.options[key] = value;
    }
    if (!knownKind(f.kind)) {
        error = "figure " + w[1] + ": unknown kind '" + f.kind + "'";
        return false;
    }
    // A second statement with the same name replaces the earlier figure completely; nothing is
    // merged.
    figures_[w[1]] = f;
    return true;
}

// Takes the kind in w[1], the pose name in w[2] and joints from w[3] on; a pose without joints is
// allowed. As with figures, nothing is stored unless the whole statement is valid.
bool Library::poseStatement(const std::vector<std::string>& w, std::string& error) {
    if (w.size() < 3 || !knownKind(w[1])) {
        error = "pose KIND NAME [like=OTHER] [joint=number ...]";
        return false;
    }
    Pose pose;
    for (std::size_t i = 3; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == w[i].size()) {
            error = "pose: expected joint=number, got " + w[i];
            return false;
        }
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        if (key == "like") {
            // The base is looked up under the same kind and must already have been defined. Its
            // joints are copied now, so redefining it later does not change this pose.
            const Pose* base = this->pose(w[1], value);
            if (!base) {
                error = "pose: unknown pose " + value;
                return false;
            }
            // Copies only joints that are still unset, and a joint given later overwrites the
            // copy, so explicit numbers win wherever like= stands in the statement. With two like=
            // words the first one takes precedence.
            for (const auto& [joint, angle] : base->joints)
                if (!pose.has(joint))
                    pose.joints[joint] = angle;
            continue;
        }
        char* end = nullptr;
        const float v = std::strtof(value.c_str(), &end);
        // The whole value must be a number: 12deg leaves end on the d and is refused, as is text
        // with no digits, where end stays at the start. The finite test stops nan and inf, and the
        // limit still admits exactly 1000.
        if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 1000.0f) {
            error = "pose: bad number " + value;
            return false;
        }
        pose.joints[key] = v;
    }
    // Kind and name are joined with a colon, as in person:walk, the same key that pose() builds
    // for its lookup. Poses of different kinds may therefore share a name.
    poses_[w[1] + ":" + w[2]] = pose;
    return true;
}

const Figure* Library::figure(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
}

// Null means that this kind has no pose of that name; there is no fallback to another kind. The
// library keeps ownership of the result.
const Pose* Library::pose(const std::string& kind, const std::string& name) const {
    const auto it = poses_.find(kind + ":" + name);
    return it == poses_.end() ? nullptr : &it->second;
}

// Counts frames named name.0, name.1 and so on, up to the first gap: with walk.0, walk.1 and
// walk.3 defined the answer is 2. It returns 0 when there is no frame 0 and stops at 64.
int Library::cycleLength(const std::string& kind, const std::string& name) const {
    int n = 0;
    while (n < 64 && pose(kind, name + "." + std::to_string(n)))
        ++n;
    return n;
}

void draw(PixelImage& image, const Figure& f, const Pose& pose, const Area& area,
          const std::string& heldOverride) {
    Parts parts;
    // An override that is not empty takes the place of the figure's own item, and passing none
    // leaves the hand empty for this drawing.
    const std::string held = heldOverride.empty() ? option(f, "item", "none") : heldOverride;
    const Kind* kind = findKind(f.kind);
    // An unknown kind draws nothing and reports nothing; figureStatement has already refused such
    // kinds for figures that come from text.
    if (!kind)
        return;
    kind->build(parts, f, pose, held);
    // Upside down (clinging to a ceiling): mirrored top to bottom, hung from the area's top.
    if (pose.get("hang") > 0.5f)
        for (Prim& prim : parts.list) {
            for (Vec& v : prim.points)
                v.y = -v.y;
            // A top-to-bottom mirror reverses the direction of turning, so the angle must change
            // sign together with the points or tilted ellipses would lean the wrong way.
            prim.angle = -prim.angle;
        }
    // The flag is passed on because the mirrored figure's feet are now at the top and have to meet
    // the area's upper edge, instead of resting on the lower one.
    render(image, f, kind->fit, parts, area, pose.get("hang") > 0.5f);
}

} // namespace contentgen::figure
