/*
 * Declares a row record with virtual accessors, so a derived row can supply its own values, on top
 * of the key/value store of QDataStorage. The check state and date live in that store under the
 * two key constants; the other properties are private fields. The mutex and the control set belong
 * to the record and exist only when asked for, so a plain row carries just two null pointers.
 */
#pragma once

#include "QDataStorage.h"

#include <cstdint>
#include <string>

class QMutex;
class QChunkControl;

// One row of the kit's table and list models. The caller owns the record;
// the models only point at it.
class IBaseChunk : public QDataStorage
{
public:
    explicit IBaseChunk(bool withMutex = false);
    ~IBaseChunk() override;
    IBaseChunk(const IBaseChunk& other);
    IBaseChunk& operator=(const IBaseChunk& other);

    virtual void SetCheck(int state);
    virtual int GetCheck();
    virtual void setCheckEnable(bool enable);
    virtual bool getCheckEnable();
    virtual void SetTitle(std::string title);
    virtual std::string GetTitle();
    virtual void SetID(int id);
    virtual int GetID();
    virtual void SetOwner(void* owner);
    virtual void* GetOwner();
    virtual void setDate(std::string date);
    virtual std::string getDate();
    virtual void setHash(std::string hash);
    virtual std::string getHash();
    virtual void setLocation(std::string location);
    virtual std::string getLocation();
    virtual void setEnable(bool enable);
    virtual bool getEnable();
    virtual void SetFilterId(std::string id);
    virtual std::string GetFilterId();
    virtual void setItemSearchText(std::string text);
    virtual std::string getItemSearchText();
    virtual void setImage(std::string image);
    virtual std::string GetImage();
    virtual void setThumbnailImage(std::string image);
    virtual std::string getThumbnailImage();
    virtual void SetImageLen(int len);
    virtual int GetImageLen();
    virtual void setData(void* data);
    virtual void* getData();
    virtual void setIsDeleted(bool deleted);
    virtual bool isDeleted();
    virtual void setSortValue(double value);
    virtual double getSortValue() const;
    virtual void setControlShow(bool show);
    virtual bool getControlShow();
    virtual void setToolTipText(std::string text);
    virtual std::string getToolTipText();
    virtual void setItemMaskImage(std::string image);
    virtual std::string getItemMakeImage();
    virtual void Reset();
    virtual bool remove();

    // Each Lock needs its UnLock from the same thread.
    void Lock();
    void UnLock();
    void setColumnEnable(int column, bool enable);
    bool getColumnEnable(int column);
    QChunkControl* getChunkControl();

    // These keys share one map with anything else stored in the record, so another value stored
    // under the same key would overwrite the check state or date.
    static constexpr const char* CheckKey = "Item_check_key";
    static constexpr const char* DateKey = "CHUNK_DATE_KEY";

private:
    void copyFields(const IBaseChunk& other);

    int m_id = 0;
    // Not owned: copies share the pointer and the destructor leaves it alone.
    void* m_owner = nullptr;
    bool m_checkEnable = true;
    bool m_enable = true;
    std::string m_image;
    std::string m_thumbnailImage;
    int m_imageLen = 0;
    std::string m_location;
    std::string m_hash;
    std::string m_title;
    std::string m_filterId;
    std::string m_toolTipText;
    std::string m_maskImage;
    // Bit n stands for column n; all 32 columns start enabled.
    uint32_t m_columnEnable = 0xffffffffu;
    // Owned; null unless the constructor was given true or the record was copied from one with a
    // mutex.
    QMutex* m_mutex = nullptr;
    // Not owned, and shared between copies like m_owner.
    void* m_data = nullptr;
    bool m_deleted = false;
    std::string m_searchText;
    bool m_controlShow = true;
    double m_sortValue = 0.0;
    // Owned; stays null until getChunkControl is first called or a record that has a set is
    // copied.
    QChunkControl* m_chunkControl = nullptr;
};
