#pragma once
// The thin strip above the page view with the workspace tools (select and
// free zoom). The main window keeps it hidden; it still follows the
// editor's tool.

#include <QWidget>

#include <memory>

class TFBEdit;
class TLanguageSource;
class TZuImageList;
class TZuToolbarButton;
namespace Ui {
class TfmWorkspaceTools;
}

class TfmWorkspaceTools : public QWidget {
    Q_OBJECT
public:
    explicit TfmWorkspaceTools(QWidget *parent = nullptr);
    ~TfmWorkspaceTools() override;

    void ButtonClick(QObject *Sender);
    // Takes the editor and hides the strip.
    void BindToEditor(TFBEdit *Edit);
    // The buttons down as the editor's workspace tool is.
    void Refresh();
    TZuToolbarButton *Button(const char *Name) const;

private:
    std::unique_ptr<Ui::TfmWorkspaceTools> ui_;
    TLanguageSource *lngSource_ = nullptr;
    TFBEdit *edit_ = nullptr;
    TZuImageList *images_ = nullptr;
    TZuImageList *disabledImages_ = nullptr;
};
