// The style editor form on small drawings: what it returns, its colour,
// colorize and gradient pages, its preview, and the texts it writes
// judged by xmllint, the binary form, ImageMagick and configparser.
#include "editors/style/frm_style_editor.h"
#include "editors/style/style_inplace_edits.h"
#include "editors/style/style_property_tree.h"
#include "editors/style/style_values.h"
#include "editors/style/tests/style_test_support.h"

#include "controls/buttons/zu_color_button.h"
#include "controls/colors/color_wheel.h"
#include "controls/edits/filter_edit.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/sliders/jvx_slider_spin_edit.h"
#include "controls/sliders/zu_gauge.h"
#include "controls/tests/widget_events.h"
#include "controls/views/img_view32.h"
#include "core/environment/tests/settings_files_test.h"
#include "graphics/imaging/bitmap_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ZuStyleEditor;

namespace {

// Each test gets its own user settings file and the "data" path pointing at the source data
// folder. The EveryKind drawing is loaded, and its text is kept as the reference every result is
// compared against.
class StyleEditorForm : public vtest::SettingsFilesTest {
protected:
    void SetUp() override {
        UseSettingsFiles("[common]\r\ntag=1\r\n");
        ASSERT_TRUE(OpenUserSettings());
        RegisterVirtualPath(QStringLiteral("data"), vtest::SourcePath(QStringLiteral("edition/data")), 0);
        original_ = styletest::LoadSvg(styletest::EveryKind());
        kept_ = SvgXmlText(*original_);
    }

    // Builds and shows a non-modal form over original_. The form edits its own working copy, so
    // original_ keeps its text unless a test replaces it.
    std::unique_ptr<TfrmStyleEditor> Open(TZuStyleEditorModes modes = TZuStyleEditorModes(0x1F)) {
        auto form = std::make_unique<TfrmStyleEditor>();
        form->Initialize(QStringLiteral("Style"), *original_, modes);
        form->show();
        return form;
    }
    // The working copy as XML text, compared byte for byte with kept_.
    static QByteArray Text(TfrmStyleEditor &form) { return SvgXmlText(*form.WorkingCopy()); }
    // The value of the class's last "fill" item in the working copy, or empty when it has none;
    // the class itself must exist, because the found sheet is dereferenced.
    static QString FillOf(TfrmStyleEditor &form, const char *cls) {
        QString v;
        for (const TSVGStyleSheetItem &item : form.WorkingCopy()->FindStyleSheet(QLatin1String(cls))->Items)
            if (item.Name == QLatin1String("fill"))
                v = item.Value;
        return v;
    }
    // Index of the first row whose text matches exactly, or -1 when no row does.
    static int RowOf(QListWidget *list, const QString &text) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text)
                return i;
        return -1;
    }
    // The user settings file inside the test's folder, read back by Python in the gradient test.
    QString IniPath() { return Path(QStringLiteral("user/volumbra.ini")); }

    std::unique_ptr<TSVG_GDI> original_;
    QByteArray kept_;
};

TEST_F(StyleEditorForm, LookingAtEveryPageChangesNothing) {
    auto form = Open();
    EXPECT_EQ(Text(*form), kept_);
    // Visits every page, every colour row and every editable cell; merely looking must neither
    // change the working copy nor touch original_.
    for (int page = 0; page < 4; ++page)
        form->PageControl->setCurrentIndex(page);
    for (int row = 0; row < form->lbColors->count(); ++row)
        form->lbColors->setCurrentRow(row);
    form->lbGradients->setCurrentRow(0); // a header
    form->PageControl->setCurrentIndex(0);
    // Editors opened and closed without a change.
    TZuStyleTreeModel *m = form->StyleEditor->Model();
    // Only editable nodes that have a column-1 cell get an editor, which is opened and then ended
    // without anything being typed.
    for (TStyleNode *node : m->AllNodes())
        if (TZuStyleTreeModel::IsEditable(node) && m->IndexOf(node, 1).isValid()) {
            form->StyleEditor->setCurrentIndex(m->IndexOf(node, 1));
            form->StyleEditor->EndEditNode();
        }
    form->btOK->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Compared as strings so that a failure shows a readable text difference rather than bytes.
    EXPECT_EQ(QString::fromUtf8(Text(*form)).toStdString(), QString::fromUtf8(kept_).toStdString()); // as text, for a readable difference
    EXPECT_EQ(SvgXmlText(*original_), kept_);
}

TEST_F(StyleEditorForm, ShowStyleEditorReturnsTheTextOnlyWhenChangedAndConfirmed) {
    // ShowStyleEditor runs the form modally. The action is queued with a zero timer, so it runs
    // inside the modal loop once the form is the active modal widget.
    const auto run = [](TSVGImage &svg, QByteArray &text, const std::function<void(TfrmStyleEditor &)> &act) {
        QTimer::singleShot(0, [act] {
            auto *form = qobject_cast<TfrmStyleEditor *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            act(*form);
        });
        return ShowStyleEditor(QStringLiteral("Style"), svg, text, TZuStyleEditorModes(semStyles | semColors));
    };
    QByteArray text = "untouched";
    // Confirming without a change returns false, yet text still receives the drawing's unchanged
    // XML.
    EXPECT_FALSE(run(*original_, text, [](TfrmStyleEditor &f) { f.btOK->click(); }));
    EXPECT_EQ(text, kept_);
    text = "untouched";
    EXPECT_FALSE(run(*original_, text, [](TfrmStyleEditor &f) {
        f.WorkingCopy()->SetStyleValues(QStringLiteral("base"), {QStringLiteral("fill")}, {QStringLiteral("#010203")});
        f.btCancel->click();
    }));
    // A change followed by Cancel returns false and leaves the caller's text as it was.
    EXPECT_EQ(text, QByteArray("untouched"));
    EXPECT_TRUE(run(*original_, text, [](TfrmStyleEditor &f) {
        f.WorkingCopy()->SetStyleValues(QStringLiteral("base"), {QStringLiteral("fill")}, {QStringLiteral("#010203")});
        f.btOK->click();
    }));
    EXPECT_TRUE(text.contains(".base{fill:#010203;stroke:#111111;}")) << text.constData();
    EXPECT_EQ(SvgXmlText(*original_), kept_); // the drawing given stays as it was
}

TEST_F(StyleEditorForm, EscapeInACellEndsOnlyTheEdit) {
    auto form = Open();
    TZuStyleTreeModel *m = form->StyleEditor->Model();
    const QModelIndex cell = m->IndexOf(m->FindProperty(QStringLiteral("title"), QStringLiteral("font-size")), 1);
    form->StyleEditor->setCurrentIndex(cell);
    // Selecting a font-size cell opens a combo box as the cell's index widget.
    auto *box = qobject_cast<QComboBox *>(form->StyleEditor->indexWidget(cell));
    ASSERT_TRUE(box);
    box->setEditText(QStringLiteral("30"));
    // The first Escape goes to the combo's line edit. It throws away the typed 30 and ends only
    // the edit; processing events lets the end of the edit run.
    ctest::Key(box->lineEdit(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->StyleEditor->IsEditing());
    EXPECT_EQ(Text(*form), kept_);
    ctest::Key(form->StyleEditor, Qt::Key_Escape); // a second one closes
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(StyleEditorForm, ColoursAreSetFromEachSourceAndSurvivePageChanges) {
    auto form = Open();
    form->PageControl->setCurrentWidget(form->tsColors);
    // Rows show colours as stored; selecting one fills the code box in upper case without "#" and
    // sets the RGB spins.
    const int row = RowOf(form->lbColors, QStringLiteral("#00ff00"));
    ASSERT_GE(row, 0);
    form->lbColors->setCurrentRow(row);
    EXPECT_EQ(form->editHTMLCode->text(), QStringLiteral("00FF00"));
    EXPECT_EQ(form->editG->Value(), 255);
    EXPECT_EQ(Text(*form), kept_); // choosing an entry writes nothing

    // An empty or malformed code leaves the colour as it was.
    for (const char *bad : {"", "12AB", "XYZ"}) {
        form->editHTMLCode->setText(QLatin1String(bad));
        // Each call names the source control to read the colour from; codes that are empty, too
        // short or not hexadecimal change neither the class fill nor the code box.
        form->ColorChange(TfrmStyleEditor::csHTMLCode);
        EXPECT_EQ(FillOf(*form, "base"), QStringLiteral("#00ff00")) << bad;
        EXPECT_EQ(form->editHTMLCode->text(), QStringLiteral("00FF00"));
    }
    form->editHTMLCode->setText(QStringLiteral("12AB34"));
    form->ColorChange(TfrmStyleEditor::csHTMLCode);
    EXPECT_EQ(FillOf(*form, "base"), QStringLiteral("#12AB34"));
    // A valid code writes the class in upper case and renames the list entry to match.
    EXPECT_EQ(form->lbColors->item(row)->text(), QStringLiteral("#12AB34"));
    EXPECT_EQ(form->editR->Value(), 0x12);

    form->editR->SetValue(0x80);
    form->ColorChange(TfrmStyleEditor::csRGB);
    EXPECT_EQ(FillOf(*form, "base"), QStringLiteral("#80AB34"));
    EXPECT_EQ(form->editHTMLCode->text(), QStringLiteral("80AB34"));
    // The wheel takes a colour converted by RgbToWinColor; the result is checked against the class
    // fill, as for the other sources.
    form->ColorWheel->SetColor(RgbToWinColor(0xFF0000FF));
    form->ColorChange(TfrmStyleEditor::csWheel);
    EXPECT_EQ(FillOf(*form, "base"), QStringLiteral("#0000FF"));
    form->sbtColorDirect->SetColor(0xFFFFFF00);
    form->ColorChange(TfrmStyleEditor::csDirect);
    EXPECT_EQ(FillOf(*form, "base"), QStringLiteral("#FFFF00"));

    // Through the colorize page and back, the colour stays; colorizing stays too.
    form->PageControl->setCurrentWidget(form->tsColorize);
    form->PageControl->setCurrentWidget(form->tsStyles);
    EXPECT_EQ(FillOf(*form, "base"), QStringLiteral("#FFFF00"));
    // After the page change, the tree model also holds the colour set on the colour page.
    EXPECT_EQ(form->StyleEditor->Model()->FindProperty(QStringLiteral("base"), QStringLiteral("fill"))->Value,
              QStringLiteral("#FFFF00"));
    form->PageControl->setCurrentWidget(form->tsColorize);
    form->seditH->SetValue(-60);
    // Colorize applies the values of the control it is given; the gauge follows the spin.
    form->Colorize(form->seditH);
    EXPECT_EQ(form->gaugeH->Position(), -60);
    const QString colorized = FillOf(*form, "base");
    EXPECT_NE(colorized, QStringLiteral("#FFFF00"));
    form->PageControl->setCurrentWidget(form->tsColors);
    EXPECT_EQ(FillOf(*form, "base"), colorized);
    // Leaving the colorize page keeps the colorized colours but sets the controls back to 0, so
    // the next colorize starts from the new colours.
    EXPECT_EQ(form->seditH->Value(), 0); // only the controls were set back
    EXPECT_EQ(form->lbColors->currentItem()->text(), colorized);

    // Reset colours goes back to the start.
    form->btResetColors->click();
    EXPECT_EQ(Text(*form), kept_);
}

TEST_F(StyleEditorForm, ColorizeKeepsAValueSetPerModeAndLeavesNone) {
    auto form = Open();
    form->PageControl->setCurrentWidget(form->tsColorize);
    EXPECT_FALSE(form->chkbColorize->isChecked());
    EXPECT_EQ(form->seditH->MinValue(), -180);
    // Moving a gauge also moves its spin.
    form->gaugeS->SetPosition(-40);
    EXPECT_EQ(form->seditS->Value(), -40);
    form->gaugeL->SetPosition(20);
    form->chkbColorize->click();
    // Switching modes shows the values kept for that mode, not the adjust values just set. The hue
    // range becomes 0..360 and the saturation minimum 0.
    EXPECT_EQ(form->ColorizeValues(), (THSLValues{180, 50, 0}));
    EXPECT_EQ(form->gaugeH->Max(), 360);
    EXPECT_EQ(form->gaugeS->Min(), 0);
    EXPECT_EQ(FillOf(*form, "box"), QStringLiteral("none"));
    EXPECT_EQ(FillOf(*form, "grad"), QStringLiteral("url(#gra0)"));
    // Every colour has hue 180 and saturation 50 now.
    const std::optional<unsigned> title = ColorOfValue(FillOf(*form, "title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(QColor::fromRgb(*title).hslHue(), 180);
    form->seditH->SetValue(90);
    form->Colorize(form->seditH);
    form->chkbColorize->click();
    // Back in adjust mode, the saturation -40 and lightness 20 set earlier return, with hue 0.
    EXPECT_EQ(form->ColorizeValues(), (THSLValues{0, -40, 20}));
    form->chkbColorize->click();
    EXPECT_EQ(form->ColorizeValues(), (THSLValues{90, 50, 0}));
    form->btResetColorize->click();
    // Reset restores only the current mode: colorize returns to {180, 50, 0}, then adjust returns
    // to all zeros, which gives back the starting text.
    EXPECT_EQ(form->ColorizeValues(), (THSLValues{180, 50, 0}));
    form->chkbColorize->click();
    form->btResetColorize->click();
    EXPECT_EQ(form->ColorizeValues(), (THSLValues{}));
    EXPECT_EQ(Text(*form), kept_); // adjusting by nothing from where the page began
}

TEST_F(StyleEditorForm, GradientsOfTheProgramStayAndTheUsersAreSaved) {
    // With only the gradient mode, the gradient page is current and the first tab is hidden.
    auto form = Open(TZuStyleEditorModes(semGradient));
    EXPECT_EQ(form->PageControl->currentWidget(), form->tsGradient);
    EXPECT_FALSE(form->PageControl->isTabVisible(0));
    // The buttons start with the drawing's stops.
    EXPECT_EQ(form->sbtGradientColor1->Color(), 0xFFFFD166u);
    EXPECT_EQ(form->sbtGradientColor2->Color(), 0xFFEF476Fu);
    QListWidget *list = form->lbGradients;
    ASSERT_GE(list->count(), 8);
    const int program = RowOf(list, QStringLiteral("0;#A8DADC;1;#1D3557"));
    // Row 0 is a header, so a gradient of the program lies further down.
    ASSERT_GT(program, 0);
    list->setCurrentRow(program);
    EXPECT_FALSE(form->btGradientDelete->isEnabled());
    // Choosing a program gradient sets both colour buttons and writes the col1 and col2 classes
    // with noedit:all. Delete is disabled, and GradientClick ignores it even when called directly.
    form->GradientClick(form->btGradientDelete); // even when asked, it stays
    EXPECT_EQ(list->item(program)->text(), QStringLiteral("0;#A8DADC;1;#1D3557"));
    EXPECT_EQ(form->sbtGradientColor1->Color(), 0xFFA8DADCu);
    const QByteArray text = Text(*form);
    EXPECT_TRUE(text.contains(".col1{noedit:all;stop-color:#A8DADC;}")) << text.constData();
    EXPECT_TRUE(text.contains(".col2{noedit:all;stop-color:#1D3557;}"));

    // The user's header cannot go either.
    const int header = list->count() - 1;
    list->setCurrentRow(header);
    EXPECT_FALSE(form->btGradientDelete->isEnabled());
    form->GradientClick(form->btGradientDelete);
    EXPECT_EQ(list->count(), header + 1);

    form->sbtGradientColor1->SetColor(0xFF102030);
    form->sbtGradientColor2->SetColor(0xFF405060);
    // Each save appends the current pair; the second save differs only in its second colour.
    form->btGradientSave->click();
    form->sbtGradientColor2->SetColor(0xFFFFFFFF);
    form->btGradientSave->click();
    EXPECT_EQ(form->UserGradients(), (QStringList{"0;#102030;1;#405060", "0;#102030;1;#FFFFFF"}));
    EXPECT_TRUE(form->btGradientDelete->isEnabled());

    VTEST_REQUIRE_TOOL("python3");
    // Python's configparser reads the [gradients] section's keys "0" to count-1 and joins them
    // with "|", so the checks see the file as written, not the form's list.
    const auto readBack = [this] {
        const vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import configparser,sys\n"
                            "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                            "c.read(sys.argv[1],encoding='utf-8')\n"
                            "s=c['gradients']\n"
                            "print('|'.join(s[str(i)] for i in range(int(s['count']))))"),
             IniPath()});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.trimmed();
    };
    EXPECT_EQ(readBack(), QByteArray("0;#102030;1;#405060|0;#102030;1;#FFFFFF"));
    list->setCurrentRow(RowOf(list, QStringLiteral("0;#102030;1;#405060")));
    EXPECT_TRUE(form->btGradientDelete->isEnabled());
    form->btGradientDelete->click();
    // After a delete the file holds count 1 and the remaining gradient, showing that the saved
    // list is renumbered.
    EXPECT_EQ(readBack(), QByteArray("0;#102030;1;#FFFFFF"));

    // The next editor lists them again.
    auto again = Open(TZuStyleEditorModes(semGradient));
    // A new form reads the saved gradients back from the settings.
    EXPECT_GE(RowOf(again->lbGradients, QStringLiteral("0;#102030;1;#FFFFFF")), 0);
}

TEST_F(StyleEditorForm, ThePreviewIsTheReturnedTextPaintedOnTheCheckerboard) {
    // Before the comparison, the working copy gets a fill change, colorize and a new gradient
    // colour. ImageMagick's compare with the AE metric writes the number of differing pixels to
    // standard error; it must be 0.
    VTEST_REQUIRE_TOOL("compare");
    auto form = Open();
    form->WorkingCopy()->SetStyleValues(QStringLiteral("base"), {QStringLiteral("fill")}, {QStringLiteral("#E63946")});
    form->PageControl->setCurrentWidget(form->tsColorize);
    form->chkbColorize->click();
    // A new gradient shows on the element filled with it.
    form->sbtGradientColor1->SetColor(0xFF0000FF);
    form->GradientClick(form->sbtGradientColor1);
    TImage32 &view = form->Image->Image();
    // A width above 100 shows that the view has been laid out before its buffer is saved.
    ASSERT_GT(view.ViewportSize().width(), 100);
    view.UpdateBuffer();
    const QString shown = Path(QStringLiteral("preview.png"));
    ASSERT_TRUE(view.Buffer().Image().save(shown));

    auto returned = styletest::LoadSvg<TZuSvg>(Text(*form));
    // The returned text is painted at the viewport's size onto a checkerboard of white and light
    // grey, drawn by CheckerboardFill with 3 as its last argument.
    Bitmap32 painted(view.ViewportSize().width(), view.ViewportSize().height());
    CheckerboardFill(painted, 0xFFFFFFFFu, 0xFFCCCCCCu, 3);
    returned->PaintToBitmap32(painted, painted.BoundsRect(), true);
    const QString expected = Path(QStringLiteral("painted.png"));
    ASSERT_TRUE(painted.Image().save(expected));
    const vtest::ToolResult r =
        vtest::RunTool(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), shown, expected,
                                                   QStringLiteral("null:")});
    EXPECT_EQ(r.err.trimmed(), QByteArray("0")) << r.err.constData();
}

// Every text the editor returns reads as XML (xmllint) and comes back the
// same through the binary form; a merged class stays as written over
// rounds of editing.
TEST_F(StyleEditorForm, ReturnedTextsAreXmlAndSurviveTheBinaryForm) {
    VTEST_REQUIRE_TOOL("xmllint");
    struct Edit {
        const char *what;
        std::function<void(TfrmStyleEditor &)> act;
    };
    // Sets values through the model as an in-place editor would; pairs take two values, the
    // property and its hidden partner (fill with its opacity, text-anchor with baseline-anchor).
    const auto tree = [](const char *cls, const char *name, QStringList values) {
        return [=](TfrmStyleEditor &f) {
            f.StyleEditor->Model()->SetValues(
                f.StyleEditor->Model()->FindProperty(QLatin1String(cls), QLatin1String(name)), values);
        };
    };
    const Edit edits[] = {
        {"font", tree("title", "font-family", {"DejaVu Serif"})},
        {"size", tree("title", "font-size", {"256"})},
        {"style", tree("title", "font-styleex", {"7"})},
        {"anchors", tree("title", "text-anchor", {"end", "start"})},
        {"opacity", tree("title", "fill", {"#123456", "0.25"})},
        {"width", tree("box", "width", {"12.700"})},
        {"shift", tree("box", "translatex", {"-3.000"})},
        {"scale", tree("box", "scale", {"2.000"})},
        {"display", tree("box", "display", {"none"})},
        {"merged", tree("merged", "stroke", {"#ABCDEF"})},
        {"colour", [](TfrmStyleEditor &f) {
             f.PageControl->setCurrentWidget(f.tsColors);
             f.lbColors->setCurrentRow(0);
             f.editHTMLCode->setText(QStringLiteral("#ABCDEF"));
             f.ColorChange(TfrmStyleEditor::csHTMLCode);
         }},
        {"colorize", [](TfrmStyleEditor &f) {
             f.PageControl->setCurrentWidget(f.tsColorize);
             f.chkbColorize->click();
         }},
        {"gradient", [](TfrmStyleEditor &f) {
             f.sbtGradientColor1->SetColor(0xFF000000);
             f.GradientClick(f.sbtGradientColor1);
         }},
    };
    // Each edit runs on a fresh form. Its result must differ from the start, pass "xmllint
    // --noout", and give the same XML after being saved in binary form and loaded again.
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        auto form = Open();
        e.act(*form);
        form->btOK->click();
        const QByteArray text = Text(*form);
        EXPECT_NE(text, kept_);
        const QString file = Path(QStringLiteral("returned.svg"));
        vtest::WriteFileBytes(file, text);
        const vtest::ToolResult lint = vtest::RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
        EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
        auto read = styletest::LoadSvg(text);
        TSVG_GDI binary;
        QBuffer buffer;
        buffer.setData(styletest::SaveBinary(*read));
        buffer.open(QIODevice::ReadOnly);
        binary.LoadBinaryFromStream(buffer);
        EXPECT_EQ(SvgXmlText(binary), text);
    }

    // Three rounds on the merged class: its own items only, once each.
    QByteArray text = kept_;
    // Each round loads the previous round's result, so items copied into "merged" from "base"
    // would pile up over the rounds.
    for (int round = 0; round < 3; ++round) {
        original_ = styletest::LoadSvg(text);
        auto form = Open();
        TZuStyleTreeModel *m = form->StyleEditor->Model();
        m->SetValues(m->FindProperty(QStringLiteral("merged"), QStringLiteral("fill")),
                     {QStringLiteral("#00000%1").arg(round + 1)});
        form->btOK->click();
        text = Text(*form);
    }
    EXPECT_TRUE(text.contains(".merged{merge:base;fill:#000003;}")) << text.constData();
    // Exactly one "fill:#00ff00", base's own, so merged never copied it.
    EXPECT_EQ(text.count("fill:#00ff00"), 1); // base's fill, not copied into "merged"
}

} // namespace
