// The meteor chunk's members and their values on its second record, listed once: its own checks
// run on that record, and so do those of the bosses who hold one in theirs and hand it to the
// chunks they throw.
#pragma once

#include "bosses/meteor_chunk.h"
#include "tests/support/member_list.h"

#include <string>

namespace meteorchunk {

// The chunk's members in `t`, a record inside the one the list runs on, each named under `path`
// ("chunks." in Pondrix's, nothing in the chunk's own).
template <class Record>
void listMembersAt(recordcheck::MemberList<Record>& m, MeteorChunkTuning& t,
                   const std::string& path) {
    const auto at = [&](const char* name) { return path + name; };
    m(at("spinSpeed").c_str(), t.spinSpeed, 590.0f);
    m(at("gravity").c_str(), t.gravity, 280.0f);
}

inline void listMembers(recordcheck::MemberList<MeteorChunkTuning>& m) {
    listMembersAt(m, m.record, "");
}

} // namespace meteorchunk
