#pragma once
// The settings dialog: language, tool tips, window layout, auto-save, unit
// of measure, grid, workspace, FTP proxy and spelling, stored in the user
// settings the run keeps open; and two resets (picture cache, hidden hints).

#include <QDialog>

#include <memory>

class TLanguageSource;
namespace Ui {
class TfrmSettings;
}

// Pages of the dialog.
enum : int { spCommon = 0, spView = 1, spFtp = 2, spSpellCheck = 3 };

// The grid spacing's limits in millimetres, whatever unit shows them.
inline constexpr double kGridMinMM = 3;
inline constexpr double kGridMaxMM = 210;

// Where a chosen language is stored: "language" when it has the current
// language's code page and neither is a Chinese one, else "languageswap"
// (applied at the next start).
QString LanguageKeyFor(const QString &Chosen, const QString &Current);
// A grid spacing shown in one unit (measure code 1 mm ... 4 pt) in another.
double ConvertGridSize(double Value, int FromMeasure, int ToMeasure);
// Whether the proxy fields allow OK: the proxy off, or every field filled,
// a port of 1 to 65535 and a type chosen.
bool ProxyFieldsComplete(bool Use, const QString &Host, const QString &Port, const QString &User,
                         const QString &Password, int Type);

class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSettings(QWidget *parent = nullptr);
    ~TfrmSettings() override;

    // Hides what the product switches off; OnlyPage >= 0 leaves that page alone.
    void Prepare(int OnlyPage);
    // Writes the values into the user settings (btOK after its checks).
    void StoreValues();
    int ShownMeasure() const { return measure_; }

public slots:
    void btOKClick();
    void btHelpClick();
    void btCacheClick();
    void btMsgDlgClick();
    void cbMeasureChange();
    void UpdateButtons();

private:
    void FormCreate();
    void LoadValues();
    void PlaceAfterCheckBox(QWidget *Control, QWidget *CheckBox);
    QString Text(const QString &Key) const;

    std::unique_ptr<Ui::TfrmSettings> ui_;
    TLanguageSource *lng_ = nullptr;
    // The measure the grid spacing is shown in (1 mm ... 4 pt).
    int measure_ = 1;
};

// The dialog on all pages (OnlyPage -1) or one page; true after OK, when
// the values are stored.
bool ShowSettings(int OnlyPage, QWidget *Parent = nullptr);
