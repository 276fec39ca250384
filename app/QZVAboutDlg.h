#pragma once

#include "QZVStandardDialog.h"

#include <QPixmap>

class QLabel;

// The About box: icon, product title, version and a link to the home page.
class QZVAboutDlg : public QZVStandardDialog
{
    Q_OBJECT
public:
    explicit QZVAboutDlg(QWidget* parent = nullptr);
    ~QZVAboutDlg() override;

    void setHomeUrl(QString url);
    QString homeUrl() const { return m_homeUrl; }
    void setLabelStyle(QLabel& label);

    QLabel* titleLabel() const { return m_title; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* visitLabel() const { return m_visit; }
    QLabel* linkLabel() const { return m_link; }

public slots:
    void OnClickHome(QString);

protected:
    virtual void Init();
    virtual void InitCtrl();
    void paintEvent(QPaintEvent* e) override;
    void resetControlLocation() override;

private:
    QString linkText(const QString& shown) const;
    // Sizes the link label to the address it shows, inside the box.
    void fitLink();

    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_visit = nullptr;
    QLabel* m_link = nullptr;
    QPixmap m_icon;
    QString m_homeUrl;
};
