/*
 * Implements a row record whose plain properties sit in fields, while the check state and date go
 * through the key/value store of QDataStorage. The record owns two heap objects: a mutex, made
 * only when the constructor asks for it, and a control set, made on first use. Copying takes the
 * base store first and leaves the rest to copyFields. The owner and data pointers are merely
 * carried along and never deleted. The accessors do not lock by themselves, so callers sharing a
 * record between threads bracket their work with Lock and UnLock.
 */
#include "IBaseChunk.h"

#include "QChunkControl.h"

#include <QMutex>

IBaseChunk::IBaseChunk(bool withMutex)
{
    if (withMutex)
        m_mutex = new QMutex();
    // Inside a constructor this runs IBaseChunk's own SetCheck, even if a derived class overrides
    // it.
    SetCheck(0);
}

IBaseChunk::~IBaseChunk()
{
    delete m_mutex;
    m_mutex = nullptr;
    delete m_chunkControl;
    m_chunkControl = nullptr;
}

// A copy gets its own mutex and control set, so the two records never share
// what they own.
IBaseChunk::IBaseChunk(const IBaseChunk& other) : QDataStorage(other)
{
    // The in-class initialisers have already set both owned pointers to null, so copyFields
    // overwrites nothing that would need freeing.
    copyFields(other);
}

IBaseChunk& IBaseChunk::operator=(const IBaseChunk& other)
{
    // With self-assignment the deletes below would also empty other, and the record would lose its
    // mutex and control set.
    if (this == &other)
        return *this;
    QDataStorage::operator=(other);
    // copyFields overwrites the owned pointers without freeing them, so they are released first.
    // The mutex must not be locked at this point.
    delete m_mutex;
    m_mutex = nullptr;
    delete m_chunkControl;
    m_chunkControl = nullptr;
    copyFields(other);
    return *this;
}

// Each new field has to be added here, or a copy keeps its default and an assignment its old
// value.
void IBaseChunk::copyFields(const IBaseChunk& other)
{
    m_id = other.m_id;
    m_owner = other.m_owner;
    m_checkEnable = other.m_checkEnable;
    m_enable = other.m_enable;
    m_image = other.m_image;
    m_thumbnailImage = other.m_thumbnailImage;
    m_imageLen = other.m_imageLen;
    m_location = other.m_location;
    m_hash = other.m_hash;
    m_title = other.m_title;
    m_filterId = other.m_filterId;
    m_toolTipText = other.m_toolTipText;
    m_maskImage = other.m_maskImage;
    m_columnEnable = other.m_columnEnable;
    // Only the presence of a mutex is copied; the new one starts unlocked.
    m_mutex = other.m_mutex ? new QMutex() : nullptr;
    m_data = other.m_data;
    m_deleted = other.m_deleted;
    m_searchText = other.m_searchText;
    m_controlShow = other.m_controlShow;
    m_sortValue = other.m_sortValue;
    // The settings are duplicated, so changing a widget's state in one row does not affect its
    // copy.
    m_chunkControl = other.m_chunkControl ? new QChunkControl(*other.m_chunkControl) : nullptr;
}

void IBaseChunk::SetCheck(int state) { setIntValue(CheckKey, state); }
int IBaseChunk::GetCheck() { return getIntValue(CheckKey); }
void IBaseChunk::setCheckEnable(bool enable) { m_checkEnable = enable; }
bool IBaseChunk::getCheckEnable() { return m_checkEnable; }
void IBaseChunk::SetTitle(std::string title) { m_title = title; }
std::string IBaseChunk::GetTitle() { return m_title; }
void IBaseChunk::SetID(int id) { m_id = id; }
int IBaseChunk::GetID() { return m_id; }
void IBaseChunk::SetOwner(void* owner) { m_owner = owner; }
void* IBaseChunk::GetOwner() { return m_owner; }
void IBaseChunk::setDate(std::string date) { setStringValue(DateKey, date); }
std::string IBaseChunk::getDate() { return getStringValue(DateKey); }
void IBaseChunk::setHash(std::string hash) { m_hash = hash; }
std::string IBaseChunk::getHash() { return m_hash; }
void IBaseChunk::setLocation(std::string location) { m_location = location; }
std::string IBaseChunk::getLocation() { return m_location; }
void IBaseChunk::setEnable(bool enable) { m_enable = enable; }
bool IBaseChunk::getEnable() { return m_enable; }
void IBaseChunk::SetFilterId(std::string id) { m_filterId = id; }
std::string IBaseChunk::GetFilterId() { return m_filterId; }
void IBaseChunk::setItemSearchText(std::string text) { m_searchText = text; }
std::string IBaseChunk::getItemSearchText() { return m_searchText; }
void IBaseChunk::setImage(std::string image) { m_image = image; }
std::string IBaseChunk::GetImage() { return m_image; }
void IBaseChunk::setThumbnailImage(std::string image) { m_thumbnailImage = image; }
std::string IBaseChunk::getThumbnailImage() { return m_thumbnailImage; }
void IBaseChunk::SetImageLen(int len) { m_imageLen = len; }
int IBaseChunk::GetImageLen() { return m_imageLen; }
void IBaseChunk::setData(void* data) { m_data = data; }
void* IBaseChunk::getData() { return m_data; }
void IBaseChunk::setIsDeleted(bool deleted) { m_deleted = deleted; }
bool IBaseChunk::isDeleted() { return m_deleted; }
void IBaseChunk::setSortValue(double value) { m_sortValue = value; }
double IBaseChunk::getSortValue() const { return m_sortValue; }
void IBaseChunk::setControlShow(bool show) { m_controlShow = show; }
bool IBaseChunk::getControlShow() { return m_controlShow; }
void IBaseChunk::setToolTipText(std::string text) { m_toolTipText = text; }
std::string IBaseChunk::getToolTipText() { return m_toolTipText; }
void IBaseChunk::setItemMaskImage(std::string image) { m_maskImage = image; }
// Counterpart of setItemMaskImage: both work on m_maskImage.
std::string IBaseChunk::getItemMakeImage() { return m_maskImage; }

// Clears the id, owner and title only; the check state, date and remaining fields keep their
// values.
void IBaseChunk::Reset()
{
    m_id = 0;
    m_owner = nullptr;
    m_title.clear();
}

bool IBaseChunk::remove() { return true; }

void IBaseChunk::Lock()
{
    // A record built without a mutex skips locking. The mutex is not recursive, so a second Lock
    // from the same thread blocks for good.
    if (m_mutex)
        m_mutex->lock();
}

void IBaseChunk::UnLock()
{
    if (m_mutex)
        m_mutex->unlock();
}

void IBaseChunk::setColumnEnable(int column, bool enable)
{
    if (column < 0 || column > 31)
        return;
    // One bit per column: disabling column 3 clears 0x8 and turns 0xffffffff into 0xfffffff7. The
    // unsigned 1u keeps the shift for column 31 well defined.
    if (enable)
        m_columnEnable |= (1u << column);
    else
        m_columnEnable &= ~(1u << column);
}

bool IBaseChunk::getColumnEnable(int column)
{
    // Columns without a bit count as enabled, in line with the initial all-ones mask.
    if (column < 0 || column > 31)
        return true;
    return (m_columnEnable >> column) & 1u;
}

QChunkControl* IBaseChunk::getChunkControl()
{
    // The set stays owned by the record, and the pointer is valid until the record is assigned to
    // or destroyed.
    if (!m_chunkControl)
        m_chunkControl = new QChunkControl();
    return m_chunkControl;
}
