#pragma once

#include <array>
#include <string_view>

// Proprietary sentence addresses; a line's sentence type is its 1-based position here.
// The order is fixed: the type numbers are used throughout the program.
inline constexpr std::array<std::string_view, 25> ProprietarySentences = {
    "PZRTRDY", "PZRTLDR", "PZRTVER", "PZRTOV",  "PZRTSTAT", "PZRTCF",  "PZRTDR",
    "PZRTID",  "PZRTSP",  "PZRTFL",  "PZRTOP",  "PZRTPR",   "PZRTWI",  "PZRTIN",
    "PZRTDB",  "PZRTMB",  "PZRTUI",  "PZRTNA",  "PZRTNC",   "PZRTND",  "PZRTNF",
    "PZRTNO",  "PZRTNP",  "PZRTMOB", "QKPGN"};

enum SentenceType : int {
    stNone = 0, stRDY, stLDR, stVER, stOV, stSTAT, stCF, stDR, stID, stSP, stFL, stOP, stPR,
    stWI, stIN, stDB, stMB, stUI, stNA, stNC, stND, stNF, stNO, stNP, stMOB, stQKPGN
};
