#pragma once
// The text editor's page: a rich edit whose document is laid out on the
// reference printer at the text box's width, exactly as the text engine
// lays the element out, and shown at a zoom of its printed size. The edit
// lives in a scaled graphics view, so caret, selection, mouse, scrolling
// and input-method positions follow the zoom.

#include <QPointer>
#include <QTextEdit>
#include <QTextOption>
#include <QWidget>

#include <memory>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QScrollBar;
class TPrinterDC;

inline constexpr int kMinTextZoom = 10;
// Screen pixels between the view's leading edge and the text box.
inline constexpr int kTextBoxInset = 7;

// The width set-up: the box at 100 % on the screen (P), the zoom (Z, per
// cent, at least kMinTextZoom) that fits it into Available pixels, and the
// box's width on the screen at that zoom.
struct TTextZoom {
    int BoxPixels = 0;
    int Zoom = 100;
    int FormatWidth = 0;
};
TTextZoom ComputeTextZoom(double boxWidthMM, double screenDpi, int available);

// The layout width of a box as the engine takes it: whole twips of the
// width in hundredths of a millimetre, in pixels of a device of Dpi.
int BoxWidthTwips(double boxWidthMM);
double BoxLayoutWidth(double boxWidthMM, int dpi);

// The rich edit of the text editor.
class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);

    // Lays the document out on Device (observed, kept alive by the caller)
    // with the engine's options, Width device pixels wide.
    void SetReferenceDevice(const QPaintDevice *Device);
    void SetLayoutWidth(qreal Width);
    qreal LayoutWidth() const { return layoutWidth_; }
    // The options the engine lays its texts out with.
    QTextOption ReferenceOption() const { return referenceOption_; }

signals:
    // A right click (or the menu key) at a point of the edit, on the screen.
    void ContextMenuAt(const QPoint &localPos, const QPoint &globalPos);
    void PasteRequested();
    void InsertKeyPressed();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // QTextEdit puts its own width and options back on some events.
    void ApplyReference();

    const QPaintDevice *device_ = nullptr;
    QTextOption referenceOption_;
    qreal layoutWidth_ = 0;
    bool applying_ = false;
};

class TTextEditorView : public QWidget {
    Q_OBJECT
public:
    explicit TTextEditorView(QWidget *parent = nullptr);
    ~TTextEditorView() override;

    TRichEdit *Editor() const { return editor_; }
    QGraphicsView *View() const { return view_; }
    QScrollBar *ScrollBar() const { return scrollBar_; }

    // The reference device: shared with the text engine, kept while the view lives.
    void SetDevice(std::shared_ptr<const TPrinterDC> Device);
    int DeviceDpi() const;
    // The box's width in millimetres (the layout width).
    void SetBoxWidth(double mm);
    double BoxWidth() const { return boxWidth_; }
    // Per cent of the printed size.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    // Screen pixels per inch the zoom refers to (the screen's by default).
    void SetScreenDpi(double dpi);
    double ScreenDpi() const;
    // Screen pixels per device pixel of the layout.
    double Scale() const;
    // The box in this widget's coordinates: its leading edge, its width at
    // the zoom, the view's height.
    QRectF BoxRect() const;
    // The width the box may take: the view's client width less the inset and 16.
    int Available() const;
    void SetBackground(const QColor &color);
    void FocusEditor();

signals:
    void Resized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Arrange();

    std::shared_ptr<const TPrinterDC> device_;
    QGraphicsView *view_ = nullptr;
    QGraphicsScene *scene_ = nullptr;
    QGraphicsProxyWidget *proxy_ = nullptr;
    TRichEdit *editor_ = nullptr; // owned by the proxy
    QScrollBar *scrollBar_ = nullptr;
    double boxWidth_ = 0;
    int zoom_ = 100;
    double screenDpi_ = 0;
};
