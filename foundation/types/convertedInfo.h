#pragma once

#include <QString>
#include <QStringList>

// One recorded or converted media file as the history keeps it.
struct convertedInfo
{
    QString strImgPath;        // thumbnail picture
    QString strConvertedPath;  // the file itself, "/" separators
    QString strPreferencePath; // folder it was saved to
    QString strResolution;     // "%1*%2"
    QString strTime;           // duration as display text
    QString strSize;           // size as display text
    QString strCreateTime;     // creation time as display text
    QString strFormat;
    QString strExtend;
    QString strTitle;
    QString strArtist;
    QString strAlbum;
    QString strGenre;
    QString strOther;
    QStringList lstOther;
    qint64 llCreateTime = 0; // seconds since 1970-01-01
    qint64 llDuration = 0;   // microseconds
    qint64 llFileSize = 0;   // bytes
    bool bVideoFile = false; // has pictures (video or image)
    bool bNewFile = false;   // not yet taken into the history list
    bool bImageFile = false; // a still image
    int nWidth = 0;
    int nHeight = 0;
};
