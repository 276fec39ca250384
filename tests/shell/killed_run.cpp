// Starts what the program starts and is killed half way, as a user's kill -9 would:
//   zv_killed_run tag FILE              a tag write, once its copy beside FILE is written
//   zv_killed_run export SOURCE OUTPUT  an export: OUTPUT reserved, its conversion under way
//   zv_killed_run record OUTPUT FORMAT  a recording, before anything playable reached it
#include "AudioTagStream.h"
#include "ZvSafeFiles.h"
#include "kxcodec.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

int tagWrite(const char* path)
{
    const std::wstring wide = QString::fromLocal8Bit(path).toStdWString();
    int result = -1;
    AudioTagFileStream file(wide.c_str(), 1, &result);
    if (result != 0 || file.Write("x", 1) != 1)
        return 1;
    std::raise(SIGKILL);
    return 3;
}

int exportFile(const char* source, const char* output)
{
    if (!ZvSafeFiles::reserveOutputName(QString::fromLocal8Bit(output)))
        return 1;
    KXCodecConverterHandle c = KXCodec_ConverterCreate(-1);
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    if (KXCodec_ConverterOpenFile(c, source, output, "mp4", cfg) != 1 || KXCodec_ConverterStart(c) != 1)
        return 1;
    KXCodec_ConverterPause(c);
    std::raise(SIGKILL);
    return 3;
}

int record(const char* output, const char* format)
{
    KXCodecConfigHandle cfg = KXCodec_ConfigCreate();
    KXCodec_ConfigSetVideoCodec(cfg, KX_CODEC_DEFAULT);
    KXCodec_ConfigSetAudioCodec(cfg, KX_CODEC_DEFAULT);
    KXCodec_ConfigSetVideoSize(cfg, 320, 240);
    KXCodec_ConfigSetFrameRate(cfg, 2500, 100);
    KXCodec_ConfigSetAudioChannels(cfg, 2);
    KXCodec_ConfigSetAudioSampleRate(cfg, 44100);
    KXCodecStreamHandle out = KXCodec_StreamOpenFile(output, 1);
    KXCodecRecorderHandle rec = KXCodec_RecorderCreate(-1);
    if (!out || KXCodec_RecorderStart(rec, out, format, cfg) != 1) {
        std::fprintf(stderr, "Error: %s\n", KXCodec_RecorderGetError(rec));
        return 1;
    }
    std::raise(SIGKILL);
    return 3;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "tag" && argc == 3)
        return tagWrite(argv[2]);
    if (what == "export" && argc == 4)
        return exportFile(argv[2], argv[3]);
    if (what == "record" && argc == 4)
        return record(argv[2], argv[3]);
    std::fprintf(stderr, "usage: zv_killed_run tag FILE | export SOURCE OUTPUT | record OUTPUT FORMAT\n");
    return 2;
}
