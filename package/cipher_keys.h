// The four built-in Blowfish keys of cipher mode 1. Encoder and decoder must
// carry the same four texts, byte for byte: changing one makes every package
// written before unreadable. Only the first 72 bytes of C and D take effect.
#pragma once

#include <string_view>

namespace bw::package {

// Key A: per-file delta header, descriptor.
inline constexpr std::string_view kBuiltInKeyA =
    "E:THQHs-z{mAd<-w)&OX;F-@v/}XD_vY^L'zX@(>t!f'S1d<";
static_assert(kBuiltInKeyA.size() == 48);

// Key B: per-file delta header, record.
inline constexpr std::string_view kBuiltInKeyB =
    ">0b3y&TAarHUP2~BKDaQ5E5J;FV`_@%s:z)F2+!)0L2CCbdo[*$uet";
static_assert(kBuiltInKeyB.size() == 54);

// Key C: LanternhollowHeader, descriptor.
inline constexpr std::string_view kBuiltInKeyC =
    "i`2&((tCdOK_a@$I/_'Wl[u<jf_6_K:hnY4y_@x07c+Dt=l|^AaAGIOoR[Dlz&am"
    "BrK#9nx<:iA*sOph60~&M-dv4(S#Db7`G<BY}wYgIYHHA/)mOa{X}V]^;#[)E5q)"
    ";2Z6lxnkZ$7!sZMQ]X_6d(dd-H]&=+*~_6&9PdiqBz+Qtuef{`^NPv";
static_assert(kBuiltInKeyC.size() == 182);

// Key D: LanternhollowHeader, record.
inline constexpr std::string_view kBuiltInKeyD =
    "%PFihr-CH,UW`5'19-EEB}L'J<7HEJ3xU5XA=YHZ0(rENM!WFay,fi&y4P./PP&9"
    "{gce&ryZhw*[B/Xd@3PGE<haC#9ph@smRl{}^WT!*Q6_D4z+FyPU`4.+}JRtN@h6"
    "#UsMUEpO8>~s'v{s-TjVF@hthqRf{}@`pTNrySifKG=";
static_assert(kBuiltInKeyD.size() == 171);

}  // namespace bw::package
