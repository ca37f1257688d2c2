// The sprite step: reads the text manifests in assets/sprites/ (*.manifest, in name order), expands
// their sets, derives the Left animations from the Right ones, draws every frame (as a posed
// figure, see figure_art.h, or as programmer art from its boxes and paint), packs the distinct
// frame pictures into one sheet and writes "sprites/sprites.atlas" and "sprites/sprites.png";
// on request also a contact sheet of every animation. The manifest syntax is described at the
// top of assets/sprites/00-common.manifest.
#include "figure_art.h"
#include "generator.h"
#include "grid_art.h"
#include "pixel_image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>

namespace contentgen {
namespace {

// The same name goes into the atlas header and, in generateSprites, into the path of the staged
// picture, so the two outputs stay tied together through this one constant.
constexpr const char* SheetName = "sprites.png";
// finish writes this as a signed 32-bit value with the same bit pattern, low byte first, so it
// lands in the atlas as 02 00 FF FF.
constexpr std::uint32_t AnimationTreeTag = 0xFFFF0002u;
constexpr std::int32_t AtlasHeader = 1;
// The limit holds for width and height apart, and frameStatement checks it after inheritance, so a
// frame without a size of its own is tested as well.
constexpr int MaxFrameSide = 512;
// Used for a body when the anim, its folder and the bound set members all name no colour. Colours
// are packed with red in the high byte and alpha in the low byte.
constexpr std::uint32_t DefaultColour = 0x8890A0FFu;

// writeAnim stores these numbers as they are, so changing them changes the atlas format. The type
// also fixes how many values follow it: two for a point, four for a rectangle, three for a circle
// and four for a segment.
enum BoxType : int { Point = 0, Rectangle = 1, Circle = 2, Segment = 3 };

struct Box {
    std::string name; // may hold {set} placeholders until expansion
    int type = Rectangle;
    // All positions are relative to the frame's pivot. A point uses x, y; a circle x, y, radius; a
    // segment its two end points; a rectangle x1, y1, x2, y2, where x2 and y2 lie just past the
    // last pixel drawn.
    int v[4] = {0, 0, 0, 0};
};

struct Paint {
    // May also be a shape name that grid::isShape accepts; such a paint turns the whole frame into
    // pixel art unless the animation has a figure.
    std::string kind; // fill, rect, oval, line
    int v[4] = {0, 0, 0, 0};
    std::uint32_t colour = 0;
};

// frameStatement starts a later frame as a copy of the one before it. A field added here is
// therefore inherited unless it is reset there, as repeat and pose are.
struct FrameSource {
    int width = 0, height = 0;
    int pivotX = 0, pivotY = 0;
    std::uint8_t flip = 0; // bit 0 horizontal, bit 1 vertical
    // The frame becomes this many separate output frames. framePoses and Builder::expand both step
    // through the repeats, and their picture indexes must agree.
    int repeat = 1;
    std::vector<Box> boxes;
    std::vector<Paint> paints;
    std::string pose;          // the figure's pose; empty = from the animation
    bool hasFigureBox = false; // where the figure goes when no body box says so
    int figureBox[4] = {0, 0, 0, 0};
    grid::Grid grid; // pixel-grid art; when present, drawn instead of the boxes
};

// One anim statement, still with its {set} patterns. Builder::expand turns it into one OutAnim for
// each combination of the sets it uses, so a single AnimSource can fill several folders.
struct AnimSource {
    std::string folder; // pattern, '/'-separated, empty = root
    std::string name;   // pattern
    std::string next;   // pattern
    int fps = 10;
    bool loop = false;
    int mode = 0;
    // expand picks the body colour in this order: the anim's own, the folder's, that of a set
    // member, then DefaultColour. The flags are needed because a colour value alone cannot say
    // whether it was given.
    bool hasColour = false;
    std::uint32_t colour = 0;
    bool folderHasColour = false;
    std::uint32_t folderColour = 0;
    // The sets named here must also occur in the folder, the name, next or a box name, since those
    // are the texts Builder::add collects sets from. Otherwise the braces stay in the name that is
    // looked up.
    std::string figure; // may hold {set} placeholders; empty = programmer art
    std::string pose;   // the pose of frames that name none; empty = from the name
    std::string item;   // what the figure holds, overriding the figure's own
    std::string scale;  // the figure's scale for this animation; empty = the figure's own
    std::vector<FrameSource> frames;
    grid::Palette palette; // the characters of its grids
    std::string where;     // file:line of the anim statement
};

struct SetMember {
    std::string name;
    bool hasColour = false;
    std::uint32_t colour = 0;
};

// --- Output model -------------------------------------------------------------------------------

struct OutFrame {
    // Indexes Sheet::images and Sheet::places alike. Frames with equal pixels share one index, so
    // several frames may point at the same spot of the sheet.
    int image = -1; // index into the distinct pictures
    int pivotX = 0, pivotY = 0;
    std::uint8_t flip = 0;
    std::vector<Box> boxes;
};

struct OutAnim {
    std::string name, next;
    int fps = 10;
    // Bit 0x01 is loop, 0x02 is mode 1, 0x08 is mode 2, and 0x04 says that a next name follows in
    // the atlas. Mode 0 sets neither mode bit.
    std::uint8_t flags = 0;
    std::vector<OutFrame> frames;
};

struct OutFolder {
    std::string name;
    std::vector<OutAnim> anims;
    // Held by pointer so that a folder keeps its address when this vector grows. Builder::Made
    // stores plain pointers to folders, and they would dangle if the folders were held by value.
    std::vector<std::unique_ptr<OutFolder>> subfolders;

    // Finds the direct subfolder of this name or appends a new empty one. Folders thus come into
    // being as animations name them, and their order in the atlas is that of first use.
    OutFolder& child(const std::string& childName) {
        for (auto& sub : subfolders)
            if (sub->name == childName)
                return *sub;
        subfolders.push_back(std::make_unique<OutFolder>());
        subfolders.back()->name = childName;
        return *subfolders.back();
    }
};

// --- Parsing ------------------------------------------------------------------------------------

// A comment starts at a '#' that begins the line's text or is followed by a blank or the end of
// the line; a '#' followed by anything else is part of a word (a colour such as #ff8800).
void stripComment(std::string& line) {
    // On a blank line this is npos, but such a line holds no '#', so the loop does not run.
    const std::size_t first = line.find_first_not_of(" \t");
    // For "paint fill 0 0 4 4 #ff8800 # glow" the first '#' is followed by 'f' and stays; the
    // second is followed by a blank, and the line is cut there.
    for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
        // The '\r' test covers files with Windows line ends, where a lone '#' at the end of a line
        // is still followed by that character.
        if (at == first || at + 1 == line.size() || line[at + 1] == ' ' || line[at + 1] == '\t' ||
            line[at + 1] == '\r') {
            line.erase(at);
            return;
        }
    }
}

// Accepts a decimal number only if it fills the whole text, so "12a" fails. On failure out keeps
// its value, which frameStatement relies on when it tries the first option as a width.
bool parseInt(const std::string& text, int& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol saturates on overflow, so a huge number also falls outside this range. The range
    // leaves ample room in an int for the pivot offsets added later.
    if (*end != '\0' || value < -1000000 || value > 1000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Splits at the first comma, so "3,-4" gives 3 and -4, while "1,2,3" fails because "2,3" is not a
// number. When the second half fails, a has already been written; the caller then stops with an
// error.
bool parsePair(const std::string& text, int& a, int& b) {
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && parseInt(text.substr(0, comma), a) &&
           parseInt(text.substr(comma + 1), b);
}

// Sets, anims and figures gather over all files, while the current folder and anim belong to one
// file. Call finish after each parseFile: the next parseFile clears anim_, and after that
// closeAnim could no longer see that the last anim of the previous file lacks frames.
class ManifestParser {
public:
    // A later set statement replaces an earlier one of the same name. Animations are expanded
    // after all files are read, so the last definition holds even for anims written before it.
    std::map<std::string, std::vector<SetMember>> sets;
    std::vector<AnimSource> anims;
    figure::Library figures;

    // The order puts the Right animation before the Left one in the output. Builder::expand
    // recognises the mirrored side by the exact names "side" and "Left".
    ManifestParser() { sets["side"] = {{"Right", false, 0}, {"Left", false, 0}}; }

    bool parseFile(const std::filesystem::path& path) {
        std::string text;
        if (!readSource(path, text))
            return false;
        file_ = path.filename().string();
        // Folder defaults must not leak from one manifest into the next, so a file that opens with
        // an anim puts it in the root without colour, figure, item or palette.
        folder_.clear();
        folderHasColour_ = false;
        folderFigure_.clear();
        folderItem_.clear();
        folderPalette_.clear();
        anim_ = nullptr;
        std::istringstream in(text);
        std::string line;
        lineNumber_ = 0;
        while (std::getline(in, line)) {
            ++lineNumber_;
            stripComment(line);
            const std::vector<std::string> words = splitWords(line);
            if (words.empty())
                continue;
            if (!statement(words))
                return false;
        }
        return true;
    }

private:
    std::string file_;
    int lineNumber_ = 0;
    std::string folder_;
    bool folderHasColour_ = false;
    std::uint32_t folderColour_ = 0;
    std::string folderFigure_, folderItem_;
    grid::Palette folderPalette_;
    // Points into anims, whose storage may move when it grows. animStatement sets it again
    // straight after its push_back; other code that adds to anims must do the same.
    AnimSource* anim_ = nullptr;
    std::vector<std::string> setInFrame_; // box names already replaced in the current frame

    // Returns false in every case, so that a parser method can report and leave in one expression,
    // as in "return ok || error(why)".
    bool error(const std::string& what) {
        fail("sprites: " + file_ + ":" + std::to_string(lineNumber_) + ": " + what);
        return false;
    }

    // The last frame of the current anim, or null without an anim or before its first frame. The
    // pointer holds until the next frame is appended.
    FrameSource* frame() {
        return anim_ && !anim_->frames.empty() ? &anim_->frames.back() : nullptr;
    }

    // The statements handled above the frame() check may stand outside a frame or do their own
    // check; those below it edit the current frame. A drop, move or figurebox with the wrong
    // number of words matches no branch and ends as an unknown statement.
    bool statement(const std::vector<std::string>& w) {
        const std::string& verb = w[0];
        if (verb == "set")
            return setStatement(w);
        if (verb == "folder")
            return folderStatement(w);
        if (verb == "anim")
            return animStatement(w);
        if (verb == "frame")
            return frameStatement(w);
        if (verb == "figure" || verb == "pose") {
            std::string why;
            const bool ok =
                verb == "figure" ? figures.figureStatement(w, why) : figures.poseStatement(w, why);
            return ok || error(why);
        }
        if (verb == "palette" || verb == "grid" || verb == "row" || verb == "again")
            return gridStatement(w);
        if (!frame())
            return error("'" + verb + "' outside a frame");
        if (verb == "box")
            return boxStatement(w);
        // Removes every box of that name from the current frame, and so from the frames that
        // inherit it. A name with no boxes is accepted here, whereas move reports it.
        if (verb == "drop" && w.size() == 2) {
            auto& boxes = frame()->boxes;
            boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                       [&](const Box& b) { return b.name == w[1]; }),
                        boxes.end());
            return true;
        }
        if (verb == "move" && w.size() == 4) {
            int dx, dy;
            if (!parseInt(w[2], dx) || !parseInt(w[3], dy))
                return error("move NAME DX DY");
            bool found = false;
            for (Box& b : frame()->boxes)
                if (b.name == w[1]) {
                    found = true;
                    // Rectangles and segments hold two x, y pairs, points and circles one.
                    // Shifting a second pair of a circle would change its radius, which sits in
                    // v[2].
                    const int pairs = (b.type == Rectangle || b.type == Segment) ? 2 : 1;
                    for (int p = 0; p < pairs; ++p) {
                        b.v[p * 2] += dx;
                        b.v[p * 2 + 1] += dy;
                    }
                }
            return found || error("move: no box named " + w[1]);
        }
        if (verb == "paint")
            return paintStatement(w);
        if (verb == "figurebox" && w.size() == 5) {
            FrameSource& f = *frame();
            for (int k = 0; k < 4; ++k)
                if (!parseInt(w[1 + static_cast<std::size_t>(k)], f.figureBox[k]))
                    return error("figurebox X1 Y1 X2 Y2");
            // Strict order keeps the area at least one pixel wide and high. Later frames inherit
            // the box until one says clear.
            if (f.figureBox[0] >= f.figureBox[2] || f.figureBox[1] >= f.figureBox[3])
                return error("figurebox needs X1 < X2 and Y1 < Y2");
            f.hasFigureBox = true;
            return true;
        }
        return error("unknown statement '" + verb + "'");
    }

    // Four words are the least that name a set with one member. In "set kind = Red:#ff0000 Blue"
    // Red brings a colour and Blue none, so animations made for Blue take theirs from elsewhere.
    bool setStatement(const std::vector<std::string>& w) {
        if (w.size() < 4 || w[2] != "=")
            return error("set NAME = MEMBER[:#RRGGBB] ...");
        if (w[1] == "side")
            return error("the set 'side' is built in");
        std::vector<SetMember> members;
        for (std::size_t i = 3; i < w.size(); ++i) {
            SetMember m;
            const std::size_t colon = w[i].find(':');
            // Without a colon the length is npos and the whole word becomes the name.
            m.name = w[i].substr(0, colon);
            if (colon != std::string::npos) {
                if (!parseColour(w[i].substr(colon + 1), m.colour))
                    return error("bad colour in " + w[i]);
                m.hasColour = true;
            }
            if (m.name.empty())
                return error("empty set member");
            members.push_back(m);
        }
        sets[w[1]] = members;
        return true;
    }

    // Opens a new set of defaults for the anims that follow. Nothing carries over from the folder
    // before it, so colour, figure, item and palette must be given again when they are wanted.
    bool folderStatement(const std::vector<std::string>& w) {
        if (w.size() < 2)
            return error("folder PATH [colour=#RRGGBB]");
        // The root is kept as an empty string, which expand takes as no path at all. A path with
        // an empty part is refused here, where the line number is still known.
        folder_ = w[1] == "/" ? std::string() : w[1];
        if (!folder_.empty() && (folder_.front() == '/' || folder_.back() == '/' ||
                                 folder_.find("//") != std::string::npos))
            return error("folder path with an empty part: " + w[1]);
        folderHasColour_ = false;
        folderFigure_.clear();
        folderItem_.clear();
        folderPalette_.clear();
        for (std::size_t i = 2; i < w.size(); ++i) {
            // rfind with position 0 can match only at the start, so it serves as a prefix test. A
            // colour that does not parse falls through to the error at the end of the chain.
            if (w[i].rfind("colour=", 0) == 0 && parseColour(w[i].substr(7), folderColour_))
                folderHasColour_ = true;
            else if (w[i].rfind("figure=", 0) == 0 && w[i].size() > 7)
                folderFigure_ = w[i].substr(7);
            else if (w[i].rfind("item=", 0) == 0 && w[i].size() > 5)
                folderItem_ = w[i].substr(5);
            else
                return error("unknown folder option " + w[i]);
        }
        // Closes the current anim, so a palette statement that follows goes to the folder, and a
        // frame needs a new anim first.
        anim_ = nullptr;
        return true;
    }

    // The anim starts from the folder's defaults and its own options then override them. A '/' is
    // refused in the name because the place in the tree comes from the folder alone.
    bool animStatement(const std::vector<std::string>& w) {
        if (w.size() < 2 || w[1].find('/') != std::string::npos)
            return error("anim NAME [fps=N] [loop] [mode=0|1|2] [next=NAME] [colour=#RRGGBB] "
                         "[figure=NAME] [pose=NAME] [item=NAME]");
        if (!closeAnim())
            return false;
        AnimSource a;
        a.folder = folder_;
        a.name = w[1];
        a.folderHasColour = folderHasColour_;
        a.folderColour = folderColour_;
        a.figure = folderFigure_;
        a.item = folderItem_;
        // A copy: palette statements inside the anim add to its own palette and leave the folder's
        // as it is for the next anim.
        a.palette = folderPalette_;
        a.where = file_ + ":" + std::to_string(lineNumber_);
        for (std::size_t i = 2; i < w.size(); ++i) {
            const std::string& o = w[i];
            // An option whose value is missing or bad fails its own test and falls through to the
            // error below. "figure=none" stores an empty name, which lets one anim in a folder
            // with a figure be drawn from its boxes, grid or paint instead.
            if (o == "loop")
                a.loop = true;
            else if (o.rfind("fps=", 0) == 0 && parseInt(o.substr(4), a.fps))
                continue;
            else if (o.rfind("mode=", 0) == 0 && parseInt(o.substr(5), a.mode) && a.mode >= 0 &&
                     a.mode <= 2)
                continue;
            else if (o.rfind("next=", 0) == 0 && o.size() > 5)
                a.next = o.substr(5);
            else if (o.rfind("colour=", 0) == 0 && parseColour(o.substr(7), a.colour))
                a.hasColour = true;
            else if (o.rfind("figure=", 0) == 0 && o.size() > 7)
                a.figure = o == "figure=none" ? std::string() : o.substr(7);
            else if (o.rfind("pose=", 0) == 0 && o.size() > 5)
                a.pose = o.substr(5);
            else if (o.rfind("item=", 0) == 0 && o.size() > 5)
                a.item = o.substr(5);
            else if (o.rfind("scale=", 0) == 0 && std::strtof(o.c_str() + 6, nullptr) > 0)
                a.scale = o.substr(6);
            else
                return error("unknown or bad anim option " + o);
        }
        anims.push_back(std::move(a));
        // Taken after the push_back because the vector may have moved its elements.
        anim_ = &anims.back();
        return true;
    }

    // Looks only at the anim that anim_ points to and succeeds when there is none. An anim without
    // frames would have no picture to show.
    bool closeAnim() {
        if (anim_ && anim_->frames.empty())
            return error("animation " + anim_->name + " has no frames");
        return true;
    }

    // A frame is described by its difference from the one before. After "frame 32 32 pivot=16,30"
    // with its boxes, a bare "frame" repeats size, pivot, flip, boxes, paint and grid, and the
    // statements that follow it change the copy.
    bool frameStatement(const std::vector<std::string>& w) {
        if (!anim_)
            return error("frame outside an anim");
        FrameSource f;
        // Works on a copy held outside the vector; the push_back at the end may move the frames,
        // and the pointer is not used after it.
        if (FrameSource* previous = frame()) {
            f = *previous;
            // A repeat count and a pose name belong to the frame that states them; inherited, they
            // would multiply or freeze the frames after it.
            f.repeat = 1;
            f.pose.clear();
        }
        std::size_t i = 1;
        // The size is optional from the second frame on. In "frame x 3" the word "x" is no number,
        // so the inherited size stays and the options are read from the first word.
        if (w.size() >= 3 && parseInt(w[1], f.width) && parseInt(w[2], f.height))
            i = 3;
        else if (!frame())
            return error("the first frame of an anim needs its size: frame W H ...");
        if (f.width < 1 || f.height < 1 || f.width > MaxFrameSide || f.height > MaxFrameSide)
            return error("frame size out of range");
        for (; i < w.size(); ++i) {
            const std::string& o = w[i];
            if (o.rfind("pivot=", 0) == 0 && parsePair(o.substr(6), f.pivotX, f.pivotY))
                continue;
            if (o == "flip=none" || o == "flip=h" || o == "flip=v" || o == "flip=hv") {
                // The search starts at position 5, just after "flip=", so it reads the value
                // alone: "h" gives 1, "v" gives 2, "hv" gives 3 and "none" gives 0.
                f.flip = static_cast<std::uint8_t>((o.find('h', 5) != std::string::npos ? 1 : 0) |
                                                   (o.find('v', 5) != std::string::npos ? 2 : 0));
                continue;
            }
            // Drops the inherited picture content but keeps size, pivot and flip, so a frame can
            // start afresh without repeating them.
            if (o == "clear") {
                f.boxes.clear();
                f.paints.clear();
                f.hasFigureBox = false;
                f.grid = {};
                continue;
            }
            if (o.rfind("pose=", 0) == 0 && o.size() > 5) {
                f.pose = o.substr(5);
                continue;
            }
            if (o == "x" && i + 1 < w.size() && parseInt(w[i + 1], f.repeat) && f.repeat >= 1 &&
                f.repeat <= 64) {
                // The count is a word of its own, as in "x 3", and must be skipped or the loop
                // would read it as an unknown option.
                ++i;
                continue;
            }
            return error("unknown or bad frame option " + o);
        }
        anim_->frames.push_back(std::move(f));
        // From here on every box counts as inherited again, so the first box statement for a name
        // replaces what came from the frame before.
        setInFrame_.clear();
        return true;
    }

    bool boxStatement(const std::vector<std::string>& w) {
        // Shape word to type and number of values. writeAnim writes the same counts per type, so
        // the two must be changed together.
        static const std::map<std::string, std::pair<int, std::size_t>> kinds = {
            {"point", {Point, 2}},
            {"rect", {Rectangle, 4}},
            {"circle", {Circle, 3}},
            {"segment", {Segment, 4}}};
        if (w.size() < 3 || !kinds.count(w[2]))
            return error("box NAME point|rect|circle|segment VALUES...");
        const auto [type, count] = kinds.at(w[2]);
        // The three extra words are the verb, the box name and the shape: "box Hurt rect 4 -20 18
        // -8" has 3 + 4 = 7.
        if (w.size() != 3 + count)
            return error("box " + w[2] + " takes " + std::to_string(count) + " values");
        Box b;
        b.name = w[1];
        b.type = type;
        for (std::size_t k = 0; k < count; ++k)
            if (!parseInt(w[3 + k], b.v[k]))
                return error("bad box value " + w[3 + k]);
        // Since x2 and y2 are exclusive, equal values would mean an empty box.
        if (b.type == Rectangle && (b.v[0] >= b.v[2] || b.v[1] >= b.v[3]))
            return error("rect needs X1 < X2 and Y1 < Y2");
        if (b.type == Circle && b.v[2] < 1)
            return error("circle radius must be at least 1");
        // The first box of a name in a frame replaces the boxes of that name it inherited.
        auto& boxes = frame()->boxes;
        if (std::find(setInFrame_.begin(), setInFrame_.end(), b.name) == setInFrame_.end()) {
            boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                       [&](const Box& old) { return old.name == b.name; }),
                        boxes.end());
            // Once noted, a second statement for the same name adds a box instead of replacing the
            // first, so a body can be built from several rectangles.
            setInFrame_.push_back(b.name);
        }
        boxes.push_back(b);
        return true;
    }

    // The seven words are the verb, the kind, four coordinates and the colour. Unlike a box, a
    // paint is added to the inherited ones, and the way to be rid of those is the frame option
    // clear.
    bool paintStatement(const std::vector<std::string>& w) {
        if (w.size() != 7 || (w[1] != "fill" && w[1] != "rect" && w[1] != "oval" &&
                              w[1] != "line" && !grid::isShape(w[1])))
            return error("paint fill|rect|oval|line|ball|burst X1 Y1 X2 Y2 #RRGGBB[AA]");
        Paint p;
        p.kind = w[1];
        for (int k = 0; k < 4; ++k)
            if (!parseInt(w[2 + static_cast<std::size_t>(k)], p.v[k]))
                return error("bad paint value");
        if (!parseColour(w[6], p.colour))
            return error("bad paint colour " + w[6]);
        frame()->paints.push_back(p);
        return true;
    }

    // palette C=VALUE ... (in an anim, or after a folder for its anims); grid [X,Y];
    // row TEXT [xN]; again K N
    bool gridStatement(const std::vector<std::string>& w) {
        std::string why;
        if (w[0] == "palette") {
            if (w.size() < 2)
                return error("palette C=#RRGGBB[AA]|body[*F] ...");
            // Palette entries go to the innermost scope that is open. A folder palette therefore
            // has to stand before the folder's first anim to reach it.
            grid::Palette& palette = anim_ ? anim_->palette : folderPalette_;
            for (std::size_t i = 1; i < w.size(); ++i)
                if (!grid::parseEntry(w[i], palette, why))
                    return error(why);
            return true;
        }
        if (!frame())
            return error("'" + w[0] + "' outside a frame");
        if (w[0] == "grid")
            return grid::parsePlacement(w, frame()->grid, why) || error(why);
        std::vector<std::string>& rows = frame()->grid.rows;
        int times = 1, count = 1;
        if (w[0] == "again") {
            // count is known to be at least 1 when it is cast and compared with the number of
            // rows, so the iterator arithmetic below stays within the vector.
            if (w.size() != 3 || !parseInt(w[1], count) || !parseInt(w[2], times) || count < 1 ||
                times < 1 || times > 512 || static_cast<std::size_t>(count) > rows.size())
                return error("again K N repeats the last K rows N more times");
            // The rows are copied first because inserting into the same vector can move its
            // storage. With rows A B C, "again 2 3" appends B C three times and leaves nine rows.
            const std::vector<std::string> last(rows.end() - count, rows.end());
            for (int t = 0; t < times; ++t)
                rows.insert(rows.end(), last.begin(), last.end());
            return true;
        }
        // A repeat such as "x4" is one word here, unlike the frame option, and the size check
        // refuses a bare "x". Without a preceding grid statement there is no placement for the
        // rows.
        if ((w.size() != 2 && w.size() != 3) || !frame()->grid.present ||
            (w.size() == 3 && (w[2].size() < 2 || w[2][0] != 'x' ||
                               !parseInt(w[2].substr(1), times) || times < 1 || times > 512)))
            return error("row TEXT [xN] follows a grid statement");
        rows.insert(rows.end(), static_cast<std::size_t>(times), w[1]);
        return true;
    }

public:
    bool finish() { return closeAnim(); }
};

// --- Expansion ----------------------------------------------------------------------------------

// Names of the {sets} used in text, in order of first appearance, appended to names.
bool collectPlaceholders(const std::string& text, std::vector<std::string>& names) {
    std::size_t at = 0;
    while ((at = text.find('{', at)) != std::string::npos) {
        const std::size_t close = text.find('}', at);
        if (close == std::string::npos)
            return false;
        const std::string name = text.substr(at + 1, close - at - 1);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        at = close + 1;
    }
    return true;
}

// With side bound to Left, "Walk{side}" becomes "WalkLeft". A placeholder without a binding is
// left in the text.
std::string substitute(std::string text, const std::map<std::string, std::string>& binding) {
    for (const auto& [name, value] : binding) {
        const std::string key = "{" + name + "}";
        std::size_t at = 0;
        while ((at = text.find(key, at)) != std::string::npos) {
            text.replace(at, key.size(), value);
            // Continues after the inserted value, so a value that contained its own key could not
            // be replaced without end.
            at += value.size();
        }
    }
    return text;
}

// The Left copy of a Right box: mirrored about the pivot's vertical line.
Box mirrored(const Box& box) {
    Box m = box;
    switch (box.type) {
    case Point:
    case Circle:
        m.v[0] = -box.v[0];
        break;
    case Rectangle:
        // The negated ends trade places to keep x1 below x2: 4, -20, 18, -8 becomes -18, -20, -4,
        // -8. A segment has no such order, so its ends are negated where they stand and it keeps
        // its direction.
        m.v[0] = -box.v[2];
        m.v[2] = -box.v[0];
        break;
    case Segment:
        m.v[0] = -box.v[0];
        m.v[2] = -box.v[2];
        break;
    default:
        break;
    }
    return m;
}

// --- Programmer art -----------------------------------------------------------------------------

enum class Role { Body, Immune, Block, Pickup, Attack, Harm, Stun, Knockback, Zone, Other };

// The match is exact and case-sensitive. Pictures are drawn from the source frames, before box
// names are expanded, so a name that still holds a {set} counts as Other.
Role roleOf(const std::string& name) {
    static const std::map<std::string, Role> roles = {
        {"PlayerHit", Role::Body},   {"EnemyHit", Role::Body},  {"EnemyImmune", Role::Immune},
        {"EnemyBlock", Role::Block}, {"Pickup", Role::Pickup},  {"Hurt", Role::Attack},
        {"EnemyHurt", Role::Harm},   {"EnemyStun", Role::Stun}, {"EnemyKnockback", Role::Knockback},
        {"ThePetZone", Role::Zone}};
    const auto it = roles.find(name);
    return it == roles.end() ? Role::Other : it->second;
}

// These roles are painted solid; the rest appear as outlines on top, so that an attack box stays
// visible over the body it overlaps. Unlike isBody, this includes pickups.
bool isFilled(Role role) {
    return role == Role::Body || role == Role::Immune || role == Role::Block ||
           role == Role::Pickup;
}

// Body alone follows the animation's colour; the fixed colours of the other roles read the same in
// all animations.
std::uint32_t roleColour(Role role, std::uint32_t body) {
    switch (role) {
    case Role::Body:
        return body;
    case Role::Immune:
        return 0x9A9A9AFFu;
    case Role::Block:
        return 0x5A7AB0FFu;
    case Role::Pickup:
        return 0xF0C030FFu;
    case Role::Attack:
        return 0xFF9020FFu;
    case Role::Harm:
        return 0xFF2020FFu;
    case Role::Stun:
        return 0xFFFF40FFu;
    case Role::Knockback:
        return 0xFF40FFFFu;
    case Role::Zone:
        return 0x40FF60FFu;
    case Role::Other:
        break;
    }
    return 0xC8C8C8FFu;
}

// One paint statement, pivot-relative.
void drawPaint(PixelImage& img, const Paint& p, int px, int py) {
    // The far corner is exclusive, hence the -1 below; a line instead runs to x2, y2 itself. With
    // the pivot at 16, 30, "fill -8 -16 8 0" covers columns 8 to 23 and rows 14 to 29.
    const int x1 = px + p.v[0], y1 = py + p.v[1], x2 = px + p.v[2], y2 = py + p.v[3];
    if (grid::isShape(p.kind))
        grid::drawShape(img, p.kind, x1, y1, x2 - 1, y2 - 1, p.colour);
    else if (p.kind == "fill")
        img.fillRect(x1, y1, x2 - 1, y2 - 1, p.colour);
    else if (p.kind == "rect")
        img.outlineRect(x1, y1, x2 - 1, y2 - 1, p.colour);
    else if (p.kind == "oval")
        img.fillEllipse(x1, y1, x2 - 1, y2 - 1, p.colour);
    else
        img.line(x1, y1, x2, y2, p.colour);
}

// Draws one Right-facing frame: filled bodies (darker rim, an eye at the front), explicit paint,
// then the outlines of every other box, then one pip per frame index along the top edge.
PixelImage drawFrame(const FrameSource& f, std::uint32_t body, int index) {
    PixelImage img(f.width, f.height);
    const int px = f.pivotX, py = f.pivotY;
    // The solid boxes go first, as the backdrop. Points and segments are left to the last pass,
    // which draws them whatever their role.
    for (const Box& b : f.boxes) {
        const Role role = roleOf(b.name);
        if (!isFilled(role))
            continue;
        const std::uint32_t c = roleColour(role, body);
        if (b.type == Rectangle) {
            img.fillRect(px + b.v[0], py + b.v[1], px + b.v[2] - 1, py + b.v[3] - 1, c);
            img.outlineRect(px + b.v[0], py + b.v[1], px + b.v[2] - 1, py + b.v[3] - 1,
                            shade(c, 0.6f));
        } else if (b.type == Circle) {
            // The bounds run from centre minus radius to centre plus radius, both included, so a
            // circle of radius 5 is 11 pixels across.
            img.fillEllipse(px + b.v[0] - b.v[2], py + b.v[1] - b.v[2], px + b.v[0] + b.v[2],
                            py + b.v[1] + b.v[2], c);
        }
    }
    for (const Paint& p : f.paints)
        drawPaint(img, p, px, py);
    for (const Box& b : f.boxes) {
        const Role role = roleOf(b.name);
        const std::uint32_t c = roleColour(role, body);
        switch (b.type) {
        case Rectangle:
            if (!isFilled(role))
                img.outlineRect(px + b.v[0], py + b.v[1], px + b.v[2] - 1, py + b.v[3] - 1, c);
            else if (role == Role::Body && b.v[2] - b.v[0] >= 6 && b.v[3] - b.v[1] >= 6) {
                // A body from -8, -24 to 8, 0 with the pivot at 16, 30 gets its eye at columns 20
                // and 21, rows 8 and 9. The size test of 6 keeps the eye within the box; immune
                // and blocking boxes get none.
                const int ex = px + b.v[2] - 4, ey = py + b.v[1] + 2;
                img.fillRect(ex, ey, ex + 1, ey + 1, 0xFFFFFFFFu);
            }
            break;
        case Circle:
            if (!isFilled(role))
                img.outlineCircle(px + b.v[0], py + b.v[1], b.v[2], c);
            break;
        case Segment:
            img.line(px + b.v[0], py + b.v[1], px + b.v[2], py + b.v[3], c);
            break;
        case Point: {
            // A point on a filled or unlisted role would be drawn in a colour that blends with its
            // surroundings or says little, so it gets one of its own. The mark is a cross of three
            // by three pixels.
            const std::uint32_t pc = isFilled(role) || role == Role::Other ? 0x40E0FFFFu : c;
            img.line(px + b.v[0] - 1, py + b.v[1], px + b.v[0] + 1, py + b.v[1], pc);
            img.line(px + b.v[0], py + b.v[1] - 1, px + b.v[0], py + b.v[1] + 1, pc);
            break;
        }
        default:
            break;
        }
    }
    // Picture 0 has one pip and picture 3 has pips at x 0, 2, 4 and 6, until the width runs out.
    // The pips also keep the repeats of a frame from being equal, so internImage stores them as
    // separate pictures as long as a new pip fits.
    for (int i = 0; i <= index && 2 * i < f.width; ++i)
        img.set(2 * i, 0, 0xFFFFFFFFu);
    return img;
}

// --- Pixel art ----------------------------------------------------------------------------------

// A frame is drawn as pixel art, without its boxes and frame pips, when it has a grid or a shaded
// painter.
bool isArtFrame(const FrameSource& f) {
    return f.grid.present || std::any_of(f.paints.begin(), f.paints.end(),
                                         [](const Paint& p) { return grid::isShape(p.kind); });
}

// The grid first, then the paint over it (blinks and glows), all pivot-relative.
bool drawArtFrame(const FrameSource& f, const grid::Palette& palette, std::uint32_t body,
                  PixelImage& img, std::string& why) {
    img = PixelImage(f.width, f.height);
    // A failing grid::draw puts its reason into why, and expand reports it with the place of the
    // anim statement.
    if (f.grid.present && !grid::draw(img, f.grid, palette, f.pivotX, f.pivotY, body, why))
        return false;
    for (const Paint& p : f.paints)
        drawPaint(img, p, f.pivotX, f.pivotY);
    return true;
}

// --- Figures ----------------------------------------------------------------------------------

// The pose an animation shows when it names none, read from its name.
std::string poseFromName(const std::string& name) {
    std::string n;
    for (char c : name)
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first word in table order wins, not the first in the name: "JumpKick" gives kick because
    // that row stands before jump. Words match inside longer ones too. The text searched is the
    // name pattern, so it holds the set's name and not its members.
    static const std::pair<const char*, const char*> words[] = {
        {"dying", "dead"},        {"death", "dead"},   {"dead", "dead"},     {"despawn", "dead"},
        {"collapse", "collapse"}, {"hurt", "hurt"},    {"kneel", "kneel"},   {"crouch", "crouch"},
        {"duck", "crouch"},       {"pet", "pet"},      {"kick", "kick"},     {"attack", "attack"},
        {"punch", "attack"},      {"swing", "attack"}, {"strike", "attack"}, {"whip", "attack"},
        {"throw", "throw"},       {"fire", "aim"},     {"shoot", "aim"},     {"ready", "aim"},
        {"flame", "aim"},         {"laser", "aim"},    {"pounce", "attack"}, {"jump", "jump"},
        {"fall", "jump"},         {"land", "land"},    {"run", "run"},       {"walk", "walk"},
        {"crawl", "walk"},        {"ride", "ride"},    {"mount", "ride"},    {"spin", "spin"},
        {"dive", "dive"},         {"fly", "fly"},      {"hover", "fly"},     {"glide", "fly"},
        {"slide", "slide"},       {"sit", "sit"},      {"stand", "stand"},   {"laugh", "laugh"},
        {"block", "block"}};
    for (const auto& [word, pose] : words)
        if (n.find(word) != std::string::npos)
            return pose;
    return "idle";
}

bool isBody(const std::string& name) {
    const Role role = roleOf(name);
    return role == Role::Body || role == Role::Immune || role == Role::Block;
}

// A frame strikes when the hero's blow is out, or a foe's harm reaches past its body's front.
bool strikes(const std::vector<Box>& boxes) {
    // Below the x2 of any rectangle that can follow x1 < x2 in the manifest, so this value means
    // that no body rectangle was found. Harm then does not count as a strike, since there is no
    // front to compare with.
    int front = -1000000;
    for (const Box& b : boxes)
        if (isBody(b.name) && b.type == Rectangle)
            front = std::max(front, b.v[2]);
    for (const Box& b : boxes) {
        const Role role = roleOf(b.name);
        if (role == Role::Attack || role == Role::Stun || role == Role::Knockback)
            return true;
        // The margin ignores contact harm that covers the body itself. With the body's front at 8,
        // harm reaching 11 does not strike and harm reaching 12 does.
        if (role == Role::Harm && b.type == Rectangle && front > -1000000 && b.v[2] > front + 3)
            return true;
    }
    return false;
}

// The pose names of an animation's pictures (one per picture, repeats counted): a frame's own
// pose, else the animation's; attacks split into wind-up, strike and recovery around the
// frames that strike; other poses with numbered steps (walk.0, walk.1...) cycle through them.
std::vector<std::string> framePoses(const AnimSource& a, const std::string& kind,
                                    const figure::Library& lib) {
    const std::string base = a.pose.empty() ? poseFromName(a.name) : a.pose;
    // One entry per picture, not per frame statement, so that it lines up with index in the second
    // loop below.
    std::vector<bool> strike;
    for (const FrameSource& f : a.frames)
        for (int r = 0; r < f.repeat; ++r)
            strike.push_back(strikes(f.boxes));
    const auto first = std::find(strike.begin(), strike.end(), true);
    // The split applies when some picture strikes and the figure's kind has a strike pose for this
    // base. Otherwise the animation cycles or holds its pose like any other.
    const bool phased = first != strike.end() && lib.pose(kind, base + ".strike");
    std::vector<std::string> out;
    std::size_t index = 0;
    for (const FrameSource& f : a.frames)
        for (int r = 0; r < f.repeat; ++r, ++index) {
            const std::string name = f.pose.empty() ? base : f.pose;
            const int cycle = lib.cycleLength(kind, name);
            // With base "attack" and strikes in pictures 2 and 4 of 0 to 4, the result is windup,
            // windup, strike, recover, strike: whatever follows the first strike without striking
            // is recovery. In a cycle of 4, picture 5 shows step 1. A name the library lacks is
            // still returned, and expand then falls back to "idle".
            if (!f.pose.empty() && lib.pose(kind, name))
                out.push_back(name);
            else if (phased && f.pose.empty())
                out.push_back(base + (strike[index] ? ".strike"
                                      : index < static_cast<std::size_t>(first - strike.begin())
                                          ? ".windup"
                                          : ".recover"));
            else if (cycle > 0)
                out.push_back(name + "." + std::to_string(static_cast<int>(index) % cycle));
            else
                out.push_back(name);
        }
    return out;
}

// Draws a frame as a figure: paint and the grid underneath (vehicles, gliders, flashes), then
// the figure in the frame's figurebox, else over its body boxes, then a front grid (a desk).
bool drawFigureFrame(const FrameSource& f, const figure::Figure& fig, const figure::Pose& pose,
                     const std::string& item, const grid::Palette& palette, std::uint32_t body,
                     PixelImage& img, std::string& why) {
    img = PixelImage(f.width, f.height);
    const int px = f.pivotX, py = f.pivotY;
    for (const Paint& p : f.paints)
        drawPaint(img, p, px, py);
    // A grid marked front is skipped here and drawn last, after the figure, so that it covers it.
    if (f.grid.present && !f.grid.front && !grid::draw(img, f.grid, palette, px, py, body, why))
        return false;
    figure::Area area;
    bool found = false;
    if (f.hasFigureBox) {
        area = {f.figureBox[0], f.figureBox[1], f.figureBox[2], f.figureBox[3]};
        found = true;
    } else {
        // A shield (EnemyBlock) held out in front counts only when nothing else is the body.
        const bool onlyBlocks = std::none_of(f.boxes.begin(), f.boxes.end(), [](const Box& b) {
            return isBody(b.name) && roleOf(b.name) != Role::Block;
        });
        for (const Box& b : f.boxes) {
            if (!isBody(b.name) || (b.type != Rectangle && b.type != Circle) ||
                (roleOf(b.name) == Role::Block && !onlyBlocks))
                continue;
            // Each box becomes a rectangle, a circle its bounding square, and the area grows to
            // hold them all: -8, -20, 8, 0 and -4, -30, 4, -20 give -8, -30, 8, 0.
            const figure::Area one = b.type == Rectangle
                                         ? figure::Area{b.v[0], b.v[1], b.v[2], b.v[3]}
                                         : figure::Area{b.v[0] - b.v[2], b.v[1] - b.v[2],
                                                        b.v[0] + b.v[2], b.v[1] + b.v[2]};
            if (!found)
                area = one;
            else
                area = {std::min(area.x1, one.x1), std::min(area.y1, one.y1),
                        std::max(area.x2, one.x2), std::max(area.y2, one.y2)};
            found = true;
        }
    }
    // Without a figurebox or a usable body box there is no place for the figure, and the frame
    // keeps just its paint and grid. The shift turns pivot-relative coordinates into image ones.
    if (found) {
        area = {area.x1 + px, area.y1 + py, area.x2 + px, area.y2 + py};
        figure::draw(img, fig, pose, area, item);
    }
    // True when there is no front grid to draw; otherwise the result is that of drawing it.
    return !f.grid.present || !f.grid.front || grid::draw(img, f.grid, palette, px, py, body, why);
}

// --- Writing ------------------------------------------------------------------------------------

struct Writer {
    std::vector<std::uint8_t> bytes;

    void i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(static_cast<std::uint8_t>(u >> s));
    }
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void str(const std::string& s) {
        bytes.push_back(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// The two vectors run in parallel by picture index. places is filled by packShelves in
// Builder::finish, so nothing may look up a position before that.
struct Sheet {
    std::vector<PixelImage> images;
    std::vector<PackedRect> places;
};

void writeAnim(Writer& w, const OutAnim& a, const Sheet& sheet) {
    w.str(a.name);
    w.i32(a.fps);
    w.u8(a.flags);
    // The flag tells a reader whether a name follows. Writing an empty string without the flag
    // would shift every field after it.
    if (a.flags & 0x04)
        w.str(a.next);
    w.i32(static_cast<std::int32_t>(a.frames.size()));
    for (const OutFrame& f : a.frames) {
        const PixelImage& img = sheet.images[static_cast<std::size_t>(f.image)];
        const PackedRect& at = sheet.places[static_cast<std::size_t>(f.image)];
        w.i32(at.x);
        w.i32(at.y);
        w.i32(img.width);
        w.i32(img.height);
        w.i32(f.pivotX);
        w.i32(f.pivotY);
        w.u8(f.flip);
        w.i32(static_cast<std::int32_t>(f.boxes.size()));
        for (const Box& b : f.boxes) {
            w.str(b.name);
            w.i32(b.type);
            // The atlas stores no value count, so a reader has to derive it from the type written
            // just before.
            const int count = b.type == Point ? 2 : b.type == Circle ? 3 : 4;
            for (int k = 0; k < count; ++k)
                w.i32(b.v[k]);
        }
    }
}

// Writes depth first: name, animations, then each subfolder in the same form. The root does not
// pass through here; finish writes its two lists without a name.
void writeFolder(Writer& w, const OutFolder& folder, const Sheet& sheet) {
    w.str(folder.name);
    w.i32(static_cast<std::int32_t>(folder.anims.size()));
    for (const OutAnim& a : folder.anims)
        writeAnim(w, a, sheet);
    w.i32(static_cast<std::int32_t>(folder.subfolders.size()));
    for (const auto& sub : folder.subfolders)
        writeFolder(w, *sub, sheet);
}

// The limit is in bytes and inclusive. Names are checked after substitution, because a set member
// can make a pattern too long.
bool checkName(const std::string& name, std::size_t limit, const std::string& where) {
    if (name.empty() || name.size() > limit) {
        fail("sprites: " + where + ": name '" + name + "' is empty or longer than " +
             std::to_string(limit) + " bytes");
        return false;
    }
    return true;
}

// Call add for each animation first, then finish once. Until then the pictures have no place in
// the sheet, since the sheet's size depends on all of them. The figure library is held by pointer
// and must outlive the builder.
class Builder {
public:
    OutFolder root;
    Sheet sheet;
    // Every animation with its full path, in the order made, for the contact sheet.
    struct Made {
        std::string path;
        const OutFolder* folder;
        // An index rather than a pointer to the animation, because folder->anims may move its
        // elements as more are added.
        std::size_t index;
    };
    std::vector<Made> made;

    explicit Builder(const figure::Library& figures) : figures_(&figures) {}

    // Collects the sets the animation uses and checks that they exist before expand looks them up
    // with at(). A set used in several places is listed once, so {side} in both folder and name
    // takes the same member in each.
    bool add(const AnimSource& a, const std::map<std::string, std::vector<SetMember>>& sets) {
        std::vector<std::string> used;
        bool ok = collectPlaceholders(a.folder, used) && collectPlaceholders(a.name, used) &&
                  collectPlaceholders(a.next, used);
        for (const FrameSource& f : a.frames)
            for (const Box& b : f.boxes)
                ok = ok && collectPlaceholders(b.name, used);
        if (!ok) {
            fail("sprites: " + a.where + ": unclosed '{'");
            return false;
        }
        for (const std::string& name : used)
            if (!sets.count(name)) {
                fail("sprites: " + a.where + ": unknown set {" + name + "}");
                return false;
            }
        std::map<std::string, std::string> binding;
        return expand(a, sets, used, 0, binding, false, 0);
    }

    bool finish(std::vector<std::uint8_t>& atlas, std::vector<std::uint8_t>& png) {
        std::vector<std::pair<int, int>> sizes;
        long long area = 0;
        for (const PixelImage& img : sheet.images) {
            sizes.emplace_back(img.width, img.height);
            // The extra pixel per side matches the padding of 1 passed to packShelves. The sum is
            // 64-bit because many large frames could overflow an int.
            area += static_cast<long long>(img.width + 1) * (img.height + 1);
        }
        int width = 256;
        // Doubles the width until its square is at least twice the summed area. An area of 100000
        // gives 512, since 256 squared is 65536 and 512 squared is 262144, against the 200000
        // needed. The width stops at 4096, after which only the height grows.
        while (width < 4096 && static_cast<long long>(width) * width < area * 2)
            width *= 2;
        const int height = packShelves(sizes, width, 1, sheet.places);
        if (height < 0) {
            fail("sprites: a frame is wider than the sheet");
            return false;
        }
        PixelImage page(width, height);
        // sizes was filled in the order of images, so place i belongs to picture i.
        for (std::size_t i = 0; i < sheet.images.size(); ++i)
            page.blit(sheet.images[i], sheet.places[i].x, sheet.places[i].y);
        png = encodePng(page);

        Writer w;
        w.str(SheetName);
        w.i32(AtlasHeader);
        w.i32(static_cast<std::int32_t>(AnimationTreeTag));
        w.i32(static_cast<std::int32_t>(root.anims.size()));
        for (const OutAnim& a : root.anims)
            writeAnim(w, a, sheet);
        w.i32(static_cast<std::int32_t>(root.subfolders.size()));
        for (const auto& sub : root.subfolders)
            writeFolder(w, *sub, sheet);
        atlas = std::move(w.bytes);
        return true;
    }

private:
    const figure::Library* figures_;
    std::unordered_map<std::string, int> imageIndex_; // picture bytes -> index

    int internImage(PixelImage&& img) {
        // The size is part of the key because the pixel bytes alone cannot tell a 2 x 8 picture
        // from a 4 x 4 one. Flip is not part of it, so Left and Right frames drawn alike share one
        // picture.
        std::string key = std::to_string(img.width) + "x" + std::to_string(img.height) + ":";
        key.append(reinterpret_cast<const char*>(img.rgba.data()), img.rgba.size());
        const auto it = imageIndex_.find(key);
        if (it != imageIndex_.end())
            return it->second;
        const int index = static_cast<int>(sheet.images.size());
        sheet.images.push_back(std::move(img));
        imageIndex_.emplace(std::move(key), index);
        return index;
    }

    // Binds one set per level and builds an animation once all are bound. Two sides and three
    // kinds give six animations, with the set that appears last varying fastest.
    bool expand(const AnimSource& a, const std::map<std::string, std::vector<SetMember>>& sets,
                const std::vector<std::string>& used, std::size_t depth,
                std::map<std::string, std::string>& binding, bool hasColour, std::uint32_t colour) {
        if (depth < used.size()) {
            for (const SetMember& m : sets.at(used[depth])) {
                binding[used[depth]] = m.name;
                // A coloured member replaces the colour handed down from outer sets and an
                // uncoloured one passes it on, so the innermost coloured member decides.
                if (!expand(a, sets, used, depth + 1, binding, hasColour || m.hasColour,
                            m.hasColour ? m.colour : colour))
                    return false;
            }
            // The binding is shared by all levels; each removes its own entry and leaves the map
            // as its caller had it.
            binding.erase(used[depth]);
            return true;
        }
        const bool left = binding.count("side") && binding.at("side") == "Left";
        const std::uint32_t body = a.hasColour         ? a.colour
                                   : a.folderHasColour ? a.folderColour
                                   : hasColour         ? colour
                                                       : DefaultColour;
        OutAnim out;
        out.name = substitute(a.name, binding);
        out.next = substitute(a.next, binding);
        out.fps = a.fps;
        out.flags =
            static_cast<std::uint8_t>((a.loop ? 0x01 : 0) | (a.mode == 1 ? 0x02 : 0) |
                                      (a.mode == 2 ? 0x08 : 0) | (out.next.empty() ? 0 : 0x04));
        if (!checkName(out.name, 127, a.where) ||
            (!out.next.empty() && !checkName(out.next, 127, a.where)))
            return false;
        const figure::Figure* fig = nullptr;
        // Declared out here because fig may point to it and is used until the frames are drawn.
        // Scaling a copy leaves the library's figure unchanged for other animations.
        figure::Figure scaled;
        std::vector<std::string> poses;
        if (!a.figure.empty()) {
            const std::string figureName = substitute(a.figure, binding);
            fig = figures_->figure(figureName);
            if (!fig) {
                fail("sprites: " + a.where + ": unknown figure " + figureName);
                return false;
            }
            if (!a.scale.empty()) {
                scaled = *fig;
                scaled.options["scale"] = a.scale;
                fig = &scaled;
            }
            poses = framePoses(a, fig->kind, *figures_);
        }
        // Counts pictures with their repeats, in step with framePoses. It selects the pose and
        // sets the number of pips in drawFrame.
        int index = 0;
        for (const FrameSource& f : a.frames) {
            OutFrame frame;
            frame.pivotX = f.pivotX;
            frame.pivotY = f.pivotY;
            // Left frames show the Right picture flipped; the batch mirrors the pivot with it.
            frame.flip = static_cast<std::uint8_t>(left ? f.flip ^ 1 : f.flip);
            for (const Box& b : f.boxes) {
                Box concrete = b;
                concrete.name = substitute(b.name, binding);
                if (!checkName(concrete.name, 31, a.where))
                    return false;
                frame.boxes.push_back(left ? mirrored(concrete) : concrete);
            }
            // Each repeat is drawn anew because the pose may differ from step to step; where it
            // does not, internImage finds the equal picture and reuses it.
            for (int r = 0; r < f.repeat; ++r) {
                if (fig) {
                    const std::string& name = poses[static_cast<std::size_t>(index)];
                    // A missing pose falls back to the kind's "idle" and, without that, to a
                    // default-built pose, so a pose name that is not found does not stop the run.
                    const figure::Pose* pose = figures_->pose(fig->kind, name);
                    if (!pose)
                        pose = figures_->pose(fig->kind, "idle");
                    static const figure::Pose neutral;
                    PixelImage img;
                    std::string why;
                    if (!drawFigureFrame(f, *fig, pose ? *pose : neutral, a.item, a.palette, body,
                                         img, why)) {
                        fail("sprites: " + a.where + ": " + out.name + ": " + why);
                        return false;
                    }
                    frame.image = internImage(std::move(img));
                } else if (isArtFrame(f)) {
                    PixelImage img;
                    std::string why;
                    if (!drawArtFrame(f, a.palette, body, img, why)) {
                        fail("sprites: " + a.where + ": " + out.name + ": " + why);
                        return false;
                    }
                    frame.image = internImage(std::move(img));
                } else
                    frame.image = internImage(drawFrame(f, body, index));
                out.frames.push_back(frame);
                ++index;
            }
        }
        OutFolder* folder = &root;
        const std::string path = substitute(a.folder, binding);
        std::size_t start = 0;
        // Walks the path part by part and creates folders on the way: "Foes/Bat" goes to Foes,
        // then to Bat in it. An empty path stays at the root. The <= lets a trailing slash yield
        // an empty part, which checkName refuses.
        while (!path.empty() && start <= path.size()) {
            const std::size_t slash = path.find('/', start);
            const std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!checkName(part, 127, a.where))
                return false;
            folder = &folder->child(part);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        // Two expansions must not end at the same path. A set with several members that is used
        // just in next or in box names gives each member the same path and fails here, so it has
        // to appear in the folder or the name too.
        for (const OutAnim& existing : folder->anims)
            if (existing.name == out.name) {
                fail("sprites: " + a.where + ": animation " + path + "/" + out.name +
                     " defined twice");
                return false;
            }
        // Recorded before the push_back: the current size is the index the animation is about to
        // get, and out.name is still intact because out is moved on the next statement.
        made.push_back(
            {path.empty() ? out.name : path + "/" + out.name, folder, folder->anims.size()});
        folder->anims.push_back(std::move(out));
        return true;
    }
};

// --- The contact sheet
// ----------------------------------------------------------------------------

// A 3 x 5 pixel font for the labels: each glyph is five rows of three bits, top row first.
const std::map<char, std::array<std::uint8_t, 5>>& labelFont() {
    static const std::map<char, std::array<std::uint8_t, 5>> glyphs = {
        {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}},
        {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
        {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}},
        {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
        {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},
        {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
        {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}},
        {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
        {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}},
        {'1', {2, 6, 2, 2, 7}}, {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}},
        {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}}, {'6', {3, 4, 7, 5, 7}},
        {'7', {7, 1, 1, 2, 2}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 6}},
        {'/', {1, 1, 2, 4, 4}}, {'_', {0, 0, 0, 0, 7}}, {'-', {0, 0, 7, 0, 0}},
        {'.', {0, 0, 0, 0, 2}}};
    return glyphs;
}

void drawLabel(PixelImage& img, int x, int y, const std::string& text, std::uint32_t colour) {
    const auto& font = labelFont();
    for (char c : text) {
        // Letters are looked up in upper case. A character without a glyph draws nothing but still
        // takes its four columns, three for the glyph and one for the gap.
        const auto it = font.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (it != font.end())
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (it->second[static_cast<std::size_t>(row)] & (4 >> col))
                        img.set(x + col, y + row, colour);
        x += 4;
    }
}

// One picture with every animation: its frames side by side at twice their size over a dark
// checker (so transparency shows), its path underneath; entries flow in rows 2048 pixels wide.
PixelImage contactSheet(const Builder& builder, const std::vector<std::string>& only) {
    // Works in two passes: the first places an entry per animation and so finds the height of the
    // picture, the second draws them. finish need not have run, as the frames are read from the
    // single pictures and not from the packed sheet.
    constexpr int Width = 2048, Zoom = 2, Gap = 6, LabelHeight = 8;
    struct Entry {
        const Builder::Made* made;
        int w, h, x, y;
    };
    std::vector<Entry> entries;
    int x = 0, y = 0, rowHeight = 0;
    for (const Builder::Made& m : builder.made) {
        // An empty list shows everything; otherwise the path must begin with one of the given
        // texts, so "Foes/B" matches "Foes/Bat".
        if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& p) {
                return m.path.rfind(p, 0) == 0;
            }))
            continue;
        const OutAnim& a = m.folder->anims[m.index];
        int w = 0, h = 0;
        for (const OutFrame& f : a.frames) {
            const PixelImage& img = builder.sheet.images[static_cast<std::size_t>(f.image)];
            w += img.width * Zoom + 2;
            h = std::max(h, img.height * Zoom);
        }
        // Wide enough for the frames and for the label at four pixels a character, but at most one
        // full row; what goes past that is cut off when the frames are drawn.
        w = std::min(Width, std::max(w, static_cast<int>(m.path.size()) * 4));
        h += LabelHeight;
        // A full row is closed and the next starts below its tallest entry.
        if (x + w > Width) {
            x = 0;
            y += rowHeight + Gap;
            rowHeight = 0;
        }
        entries.push_back({&m, w, h, x, y});
        x += w + Gap;
        rowHeight = std::max(rowHeight, h);
    }
    PixelImage sheet(Width, y + rowHeight + Gap);
    for (int py = 0; py < sheet.height; ++py)
        for (int px = 0; px < sheet.width; ++px)
            sheet.set(px, py, ((px / 8 + py / 8) % 2) ? 0x303038FFu : 0x38384AFFu);
    for (const Entry& e : entries) {
        const OutAnim& a = e.made->folder->anims[e.made->index];
        int fx = e.x;
        for (const OutFrame& f : a.frames) {
            const PixelImage& img = builder.sheet.images[static_cast<std::size_t>(f.image)];
            const bool flipX = f.flip & 1, flipY = f.flip & 2;
            for (int sy = 0; sy < img.height * Zoom; ++sy)
                for (int sx = 0; sx < img.width * Zoom; ++sx) {
                    // Each source pixel covers two by two sheet pixels. In a flipped picture 16
                    // wide, columns 0 and 1 both read source column 15.
                    const int ix = flipX ? img.width - 1 - sx / Zoom : sx / Zoom;
                    const int iy = flipY ? img.height - 1 - sy / Zoom : sy / Zoom;
                    const std::uint32_t c = img.get(ix, iy);
                    // Pixels under half alpha let the checker show and the others are drawn fully
                    // opaque. The second test clips an animation too long for the row.
                    if ((c & 0xFFu) >= 0x80u && fx + sx < e.x + e.w)
                        sheet.set(fx + sx, e.y + sy, c | 0xFFu);
                }
            fx += img.width * Zoom + 2;
        }
        drawLabel(sheet, e.x, e.y + e.h - LabelHeight + 2, e.made->path, 0xE0E0E0FFu);
    }
    return sheet;
}

// Reads all manifests before building anything, so an anim may use sets and figures from a file
// later in the order. The first failure ends the step, and the two results are staged at the end,
// so an error before that stages nothing.
bool generateSprites(const Context& ctx) {
    const std::filesystem::path dir = ctx.assets / "sprites";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code a missing directory gives an empty loop instead of an exception, and the
    // test below reports it.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".manifest")
            files.push_back(entry.path());
    if (ec || files.empty()) {
        fail("sprites: no *.manifest files in " + dir.string());
        return false;
    }
    // Directory order is unspecified. Sorting makes the result the same on each run, as the order
    // decides which set definition is the last and where pictures land in the sheet.
    std::sort(files.begin(), files.end());
    ManifestParser parser;
    for (const auto& file : files)
        if (!parser.parseFile(file) || !parser.finish())
            return false;
    // The builder keeps a pointer to the parser's figures, so the parser has to live at least as
    // long.
    Builder builder(parser.figures);
    for (const AnimSource& a : parser.anims)
        if (!builder.add(a, parser.sets))
            return false;
    std::vector<std::uint8_t> atlas, png;
    if (!builder.finish(atlas, png))
        return false;
    if (!ctx.contactSheet.empty()) {
        const std::vector<std::uint8_t> bytes =
            encodePng(contactSheet(builder, ctx.contactSheetOnly));
        std::ofstream out(ctx.contactSheet, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream in a failed state, so one test after the write
        // covers both.
        if (!out) {
            fail("sprites: cannot write the contact sheet " + ctx.contactSheet.string());
            return false;
        }
    }
    return writeStaged(ctx, std::string("sprites/") + SheetName, png) &&
           writeStaged(ctx, "sprites/sprites.atlas", atlas);
}

// Constructed during static initialisation, this object passes on the step's name, its place in
// the order and its function; nothing here calls generateSprites directly.
StepRegistration reg("sprites", OrderSprites, generateSprites);

} // namespace
} // namespace contentgen
