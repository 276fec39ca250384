#pragma once
// One media file of the framework's file list: the kit's row record with a
// cover picture, a conversion progress and a failure mark.

#include "IBaseChunk.h"

#include <QImage>

class QDQBaseChunk : public IBaseChunk
{
public:
    QDQBaseChunk();
    // Copies register a cover of their own, so no row frees another's.
    QDQBaseChunk(const QDQBaseChunk& other);
    QDQBaseChunk& operator=(const QDQBaseChunk& other);
    ~QDQBaseChunk() override;

    // Thousandths of a percent: 0 to 100000.
    void setProgress(int progress) { m_progress = progress; }
    int progress() const { return m_progress; }
    void setFail(bool fail) { m_fail = fail; }
    bool isFail() const { return m_fail; }
    QImage GetCoverImage() const { return m_cover; }
    // Keeps the cover and names it in the thumbnail text by a "0x…" token the
    // painters look up; a null image drops the cover and the token.
    void setCoverImage(const QImage& cover);

private:
    void registerCover();

    int m_progress = 0;
    QImage m_cover;
    bool m_fail = false;
};
