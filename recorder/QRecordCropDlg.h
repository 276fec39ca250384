#pragma once

#include "KXRecordCrop.h"

// The record-area window as every user creates it.
class QRecordCropDlg : public KXRecordCrop
{
    Q_OBJECT
public:
    explicit QRecordCropDlg(QObject* parent = nullptr) : KXRecordCrop(parent) {}
};
