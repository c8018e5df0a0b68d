#pragma once
// The scanner choice before a scan: the sources SANE finds, and the mode and
// resolution of the chosen one (300 dots per inch, or the nearest it offers).

#include "platform/scanner/sane_scanner.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QListWidget;
class TLanguageSource;
namespace Ui {
class TfrmScanSource;
}

class TfrmScanSource : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScanSource(QWidget *parent = nullptr);
    ~TfrmScanSource() override;

    // Fills the list from SANE's devices and selects the first.
    void FillSources();
    // What the chosen source, mode and resolution ask for.
    TSaneScanRequest Request() const;

    QListWidget *lbSources() const;
    QComboBox *cbMode() const;
    QComboBox *cbResolution() const;

    // The resolution chosen first: 300, or the nearest the device offers.
    static constexpr int kDefaultResolution = 300;

private:
    void SourceChanged();
    QString ModeCaption(const QString &mode) const;

    std::unique_ptr<Ui::TfrmScanSource> ui_;
    TLanguageSource *lng_ = nullptr;
};

// Shows the choice; True with the request when the user chose a source.
bool SelectScanSource(QWidget *Parent, TSaneScanRequest &Request);
