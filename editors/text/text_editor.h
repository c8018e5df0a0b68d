#pragma once
// The rich-text editor of text elements and of the book's spine: the text
// at the width it has on the page, character and paragraph formatting,
// format templates, the text database and spell checking. The finished RTF
// goes back to the project editor as one text or spine command (see
// text_editor_entry.h).

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTextCharFormat;
class TFBSpineObject;
class TFBTextObject;
class TFormatTemplateBox;
class TLanguageSource;
class TPrinterDC;
class TRichEdit;
class TRsRuler;
class TSpellCheck;
class TTextDatabase;
class TTextEditorView;
class TZuFontComboBox;
class TZuImageList;
class TZuMenu;
class TZuToolBar;
class TZuToolbarButton;
class TfmTextDatabase;
class TfrmFindReplace;
struct TZuSimpleText;
namespace Ui {
class TfrmTextEditor;
}

// What OK asks of the element's spelling warning.
enum class TSpellingWarning { Keep, Set, Clear };

// Option bits of a text element that the editor reads and gives back.
inline constexpr quint8 kTextOptionInverse = 1;     // dark editing background
inline constexpr quint8 kTextOptionNoSpellCheck = 2; // no question about spelling on OK

// cbFontSize: an empty or invalid text is 24, the rest limited to 1..256.
int TextEditorFontSize(const QString &Text);

// The form's size for a box of BoxPixels on the screen: W = max(Bar + 64,
// BoxPixels + SplitterWidth + 32), the notebook N = min(screen width - W -
// 80, 240) (none below 160), the form W + N wide and two thirds of that
// high, centred in Available and never larger than it.
struct TTextEditorGeometry {
    QRect Form;
    int Notebook = 0; // the notebook's width; 0 when it is hidden
};
TTextEditorGeometry TextEditorFormGeometry(int BarRight, int BoxPixels, int SplitterWidth, const QRect &Available);

class TfrmTextEditor : public QDialog {
    Q_OBJECT
public:
    // Device: the reference printer the text is laid out on (the project
    // editor's); kept while the form lives.
    explicit TfrmTextEditor(std::shared_ptr<const TPrinterDC> Device, QWidget *parent = nullptr);
    ~TfrmTextEditor() override;

    // Loading an element (the entry points call these before showing).
    void LoadTextElement(const TFBTextObject &Text);
    void LoadSpineElement(const TFBSpineObject &Spine);
    // The form sized for the box and centred on the screen (or in
    // Available), then the splitters restored.
    void SizeForm(const QRect &Available = {});
    // The width set-up: zoom, ruler, layout width.
    void WidthSetup();

    // The editor's text as RTF; empty when it holds no text.
    QByteArray EditorRtf() const;
    bool IsTextEmpty() const;

    // State of the editing run.
    float BoxWidth = 0;
    int VerticalAlignment = 1; // 0 top, 1 middle, 2 bottom
    quint8 TextOptions = 0;
    bool Ready = false;
    bool Updating = false;
    bool Loading = false;
    bool IsSpine = false;
    QStringList FontSizes;
    QString Dictionaries;
    QStringList Fonts; // the allowed fonts ([fonts])
    // What OK decided about the spelling warning.
    TSpellingWarning SpellingWarning = TSpellingWarning::Keep;

    // Components.
    TRichEdit *Editor() const;
    TTextEditorView *EditorPage() const;
    TRsRuler *Ruler() const;
    TZuToolBar *ToolBar() const;
    TZuToolBar *ToolBar1() const;
    TZuFontComboBox *cbFont() const { return cbFont_; }
    QComboBox *cbFontSize() const { return cbFontSize_; }
    TFormatTemplateBox *cbFormatTemplates() const { return cbFormatTemplates_; }
    TZuToolbarButton *Button(const QString &Name) const;
    QAction *Action(const QString &Name) const;
    QMenu *PopupMenu() const { return popup_; }
    QMenu *SpellLanguageMenu() const;
    TSpellCheck *SpellCheck() const { return spell_; }
    TfmTextDatabase *TextDatabasePanel() const;
    QWidget *Notebook() const;
    QLabel *StatusPanel(int Index) const;
    TLanguageSource *LanguageSource() const { return lng_; }
    TfrmFindReplace *FindDialog() const { return find_; }

    // Handlers.
    void EditorSelectionChange();
    void UpdateCommandStates();
    void UpdateStatusBar();
    // Fills the pop-up for a click at Pos of the editor (the database tree
    // when OverTree); the caller shows it.
    void PreparePopup(const QPoint &Pos, bool OverTree);
    // The three steps of the paste command.
    void Paste();
    // Files: false (after the message) when the file was not loaded / written.
    bool OpenFile(const QString &FileName);
    bool SaveFile(const QString &FileName);
    // Searches from the caret (or the selection's end) for Text; selects
    // it and returns true when found.
    bool FindText(const QString &Text, QTextDocument::FindFlags Flags);
    // Replaces the selection when it is Text and finds the next one.
    bool ReplaceText(const QString &Text, const QString &With, QTextDocument::FindFlags Flags);
    int ReplaceAll(const QString &Text, const QString &With, QTextDocument::FindFlags Flags);
    // The OK flow: true when the form closes with OK.
    bool ConfirmOk();
    // The background for tooInverse.
    void ApplyWindowColor();
    // cbFontSize's value applied to the selection.
    void ApplyFontSizeText(const QString &Text);

public slots:
    void btOKClick();
    void btCancelClick();
    void mnuFileNewClick();
    void mnuFileOpenClick();
    void mnuFileSaveClick();
    void mnuFileSaveDatabaseClick();
    void mnuEditUndoClick();
    void mnuEditRedoClick();
    void mnuEditCutClick();
    void mnuEditCopyClick();
    void mnuEditDeleteClick();
    void mnuEditSelectAllClick();
    void mnuEditFindClick();
    void mnuEditFindNextClick();
    void mnuEditReplaceClick();
    void mnuEditAddTemplateClick();
    void mnuEditTemplatesClick();
    void mnuExtrasSpellCheckClick();
    void mnuExtrasSpellOptionsClick();
    void mnuExtrasWordCountClick();
    void mnuExtrasWindowColorClick();
    void mnuHelpIndexClick();
    void tbColorClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void BuildToolBars();
    void BuildPopup();
    void SetupSpelling();
    void SetupDatabase();
    void ConnectCommands();
    void RestoreSplitters();
    void StoreSplitters();
    // The character format of the selection: each property set only when
    // it is the same over the whole selection.
    void ShowSelectionFormat();
    void MergeCharFormat(const QTextCharFormat &Format);
    void SetAlignment(int Code);
    void SetVerticalAlignment(int Value);
    void ToggleStyle(int Bit);
    void SetBullet(bool On);
    void ApplySimpleFormat(const TZuSimpleText &Format);
    void LoadRtf(const QByteArray &Rtf);
    void ClearText();
    bool AskChanged();
    TfrmFindReplace *EnsureFindDialog();
    void ShowPopup(const QPoint &LocalPos, const QPoint &GlobalPos, bool OverTree);
    void PopupClick(QAction *Item);
    void SetColorPicture(bool Known, const QColor &Color);
    void SetWindowColorPicture();
    QString Text(const char *Key) const;
    // RTF whose fonts outside [fonts] are the default font.
    QByteArray AllowedFontsOnly(const QByteArray &Rtf) const;
    // Whether text of the RTF is set in a font outside [fonts].
    bool UsesForeignFonts(const QByteArray &Rtf) const;

    std::unique_ptr<Ui::TfrmTextEditor> ui_;
    std::shared_ptr<const TPrinterDC> device_;
    TLanguageSource *lng_ = nullptr;
    TZuMenu *menuStyle_ = nullptr;
    TZuImageList *images_ = nullptr;
    TZuImageList *disabledImages_ = nullptr;
    TZuFontComboBox *cbFont_ = nullptr;
    QComboBox *cbFontSize_ = nullptr;
    TFormatTemplateBox *cbFormatTemplates_ = nullptr;
    QMenu *popup_ = nullptr;
    TSpellCheck *spell_ = nullptr;
    std::unique_ptr<TTextDatabase> database_;
    TfrmFindReplace *find_ = nullptr;
    QLabel *status0_ = nullptr;
    QLabel *status1_ = nullptr;
    QString defaultFont_;
    QString lastSearch_;
    QTextDocument::FindFlags lastFlags_;
    int standardImages_ = 0; // first index of the editor's own pictures
    int formatImages_ = 0;   // first index of the format pictures
    bool databaseReady_ = false;
};
