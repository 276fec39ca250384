// One binary for every parser, run under the name fuzz_<parser> (a link to
// it) to pick the parser: parse the input, then write a title and a cover
// back through the same block and parse the result again.
#include "AudioTagApe.h"
#include "AudioTagAsf.h"
#include "AudioTagFile.h"
#include "AudioTagFlac.h"
#include "AudioTagId3v1.h"
#include "AudioTagId3v2.h"
#include "AudioTagMp4.h"
#include "AudioTagOgg.h"
#include "AudioTagProbe.h"
#include "AudioTagRiff.h"
#include "VectorStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const std::wstring Title = L"Fuzz \U0001F600";
const unsigned char Cover[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03};

void touchItems(AudioTagItemList* list)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i)
        (void)list->Get(i);
}

template <typename Block>
void exercise(VectorStream& s)
{
    const std::vector<unsigned char> original = s.data;
    int r = -1;
    Block block(&s, &r);
    if (r < 0)
        return;
    touchItems(block.Items());
    if (!block.Items())
        return;
    block.Items()->Clear();
    block.Items()->Add(AudioTagItem{0, AudioTagItem_Title, 0, int(Title.size() * 4), Title.c_str()});
    block.Items()->Add(AudioTagItem{0, AudioTagItem_CoverArt, 1, int(sizeof Cover), Cover});
    block.Write();
    block.Reload();
    touchItems(block.Items());

    // An edit of one field: everything else is carried over as it was found.
    VectorStream again{original};
    Block kept(&again, &r);
    if (r < 0 || !kept.Items())
        return;
    kept.Items()->Add(AudioTagItem{0, AudioTagItem_Comment, 0, int(Title.size() * 4), Title.c_str()});
    kept.Write();
    kept.Reload();
    touchItems(kept.Items());
}

void fuzzRiff(VectorStream& s)
{
    VectorStream id3{s.data};
    exercise<AudioTagRiffBlock>(s);
    exercise<AudioTagRiffId3Block>(id3);
}

void fuzzProbe(VectorStream& s)
{
    FindMpegAudio(&s);
    FindAdtsAudio(&s);
    FindMacAudio(&s);
    FindEa3Audio(&s);
    FindLayer3Audio(&s);
}

void fuzzFacade(VectorStream& s)
{
    AudioTagFile f;
    if (f.OpenStream(&s) == 0) {
        for (int i = 0; i < f.ItemCount(); ++i)
            (void)f.GetItem(i);
        f.ClearItems();
        f.AddItem(AudioTagItem{-1, AudioTagItem_Title, 0, int(Title.size() * 4), Title.c_str()});
        f.AddItem(AudioTagItem{-1, AudioTagItem_CoverArt, 1, int(sizeof Cover), Cover});
        f.Save();
        f.Close();
    }
}

struct Parser
{
    const char* name;
    void (*run)(VectorStream&);
};
const Parser Parsers[] = {
    {"id3v2", exercise<AudioTagId3v2Block>}, {"id3v1", exercise<AudioTagId3v1Block>},
    {"ape", exercise<AudioTagApeBlock>},     {"mp4", exercise<AudioTagMp4Block>},
    {"probe", fuzzProbe},                    {"flac", exercise<AudioTagFlacBlock>},
    {"ogg", exercise<AudioTagOggBlock>},     {"riff", fuzzRiff},
    {"asf", exercise<AudioTagAsfBlock>},     {"facade", fuzzFacade},
};
const Parser* chosen = nullptr;

} // namespace

// The parser is the one the binary is run as: fuzz_<parser>. Any other name
// stops here, so a misnamed link never runs without fuzzing anything.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* path = *argc > 0 ? (*argv)[0] : "";
    const char* slash = std::strrchr(path, '/');
    const std::string name = slash ? slash + 1 : path;
    for (const Parser& p : Parsers) {
        if (name == std::string("fuzz_") + p.name) {
            chosen = &p;
            std::fprintf(stderr, "Fuzzing the %s parser\n", p.name);
            return 0;
        }
    }
    std::fprintf(stderr, "Error: no parser for the fuzzer name \"%s\"; run it as fuzz_<parser>, <parser> one of:",
                 name.c_str());
    for (const Parser& p : Parsers)
        std::fprintf(stderr, " %s", p.name);
    std::fprintf(stderr, "\n");
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VectorStream s{std::vector<unsigned char>(data, data + size)};
    chosen->run(s);
    return 0;
}
