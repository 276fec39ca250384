#pragma once

#include "kxcodec.h"

#include <QString>

class QImage;

// Parameters of the framework's global engine set-up.
struct zvMediaGlobalParam
{
    QString workDir;  // folder for the engine's own files; may be empty
};

// Static helpers around the media engine: media files (plain, or scrambled
// behind this program's 24-byte header) opened as engine streams, pictures
// of files, probes and players, and the real length of a file.
//
// The scrambled form is only obfuscation: the key sits in the file's own
// header.
class QZVMediaInterface
{
public:
    QZVMediaInterface() {}

    // Header of a scrambled file: magic, version, check value, key.
    static constexpr int HeaderSize = 24;
    static constexpr uint64_t CheckValue = 0x315643455A5A565Aull;

    // A stream of the plain media bytes of the file; null when it does not
    // open, or when its header names a version this program does not read.
    // The caller owns one reference.
    static KXCodecStreamHandle createDecryptStream(QString path, unsigned int key);
    // A stream the caller writes plain media bytes into. With the header and
    // key 0 a key is made up (every byte at least 10).
    static KXCodecStreamHandle createCryptStream(QString path, unsigned int key, bool withHeader);

    static QImage* getMediaImage(const char* utf8Path, bool frameOnly, int boxWidth, int boxHeight, double position,
                                 unsigned int key);
    static QImage* getStreamImage(KXCodecStreamHandle stream, bool frameOnly, int boxWidth, int boxHeight,
                                  double position);
    static QImage* getInfoImage(KXCodecInfoHandle info, bool frameOnly, int boxWidth, int boxHeight, double position);
    static QImage* getVideoImage(KXCodecPlayerHandle player, int width, int height);
    static QImage* getVideoInfoImage(KXCodecInfoHandle info, int width, int height, long long time);

    // End of the last packet in microseconds; 0 for a single picture or a
    // file that does not open.
    static long long getMediaRealDuration(const char* utf8Path, unsigned int key);

    static void setMediaGlobalFunction(zvMediaGlobalParam* param);

    // The key written into a new header: four bytes of at least 10 each.
    static uint32_t makeHeaderKey();
};
