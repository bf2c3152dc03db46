// The parameter ids the preset files carry: every keyword entry of the four groups (global kind 1
// and 0, per-voice kind 1 and 0).
#pragma once

#include "KeywordTable.h"

#include <vector>

namespace quorxtest
{
inline std::vector<int> WrittenIds()
{
    std::vector<int> ids;
    char keyword[PresetKeywords::kKeywordBufferSize];
    for (long voice = -1; voice < 8; ++voice)
        for (long kind = 0; kind < 2; ++kind)
        {
            const long count = voice < 0 ? (kind ? 53 : 109) : (kind ? 62 : 44);
            for (long index = 0; index < count; ++index)
            {
                long id = -1;
                PresetKeywords::NomParametre(index, voice, kind, keyword, sizeof keyword, &id);
                if (keyword[0] != '\0')
                    ids.push_back(int(id));
            }
        }
    return ids;
}
} // namespace quorxtest
