// The style property tree: its rows from a drawing's classes, and the
// values its in-place editors report.
#include "editors/style/style_inplace_edits.h"
#include "editors/style/style_property_tree.h"
#include "editors/style/tests/style_test_support.h"

#include "controls/colors/color_grid.h"
#include "controls/colors/zu_color_popup.h"
#include "controls/combos/zu_font_combo_box.h"
#include "controls/tests/widget_events.h"
#include "core/i18n/language_file.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ZuStyleEditor;

namespace {

// "caption=value" of a row, its children indented below it.
QStringList Rows(const TZuStyleTreeModel &m, const QModelIndex &parent = {}, const QString &indent = {}) {
    // Walks the model depth first: each row gives its column 0 caption and column 1 value, then
    // its children follow two spaces further in, so the list reads top to bottom like the tree.
    // The recursion ends where rowCount reports no children.
    QStringList rows;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        rows << indent + i.data().toString() + u'=' + m.index(r, 1, parent).data().toString();
        rows << Rows(m, i, indent + QStringLiteral("  "));
    }
    return rows;
}

// Group rows carry the class name as key and property rows "class-property". The loader gives the
// default where the map has no text, so "svg-height" stays "height" while "svg-width" becomes
// "Width".
TEST(StyleTree, RowsFollowTheClassesLinksPairsAndFixedProperties) {
    auto doc = styletest::LoadSvg(styletest::EveryKind());
    TZuStyleTreeModel model;
    const QHash<QString, QString> texts = {{"title", "Greeting"}, {"title-fill", "Colour"}, {"shadow", "Shadow"},
                                           {"svg-width", "Width"}};
    model.Load(doc.get(), [&](const QString &key, const QString &def) { return texts.value(key, def); });
    // Besides what the inline notes say: the svg class's properties stand at the top level with no
    // group row. The noedit:all classes (hidden, col1, col2, gra0) give no rows. fill-opacity and
    // the title's baseline-anchor have no rows of their own, since they are partners. Lengths show
    // in millimetres with two decimals until SetMeasure is called.
    EXPECT_EQ(Rows(model), (QStringList{
                               "Width=100.00 mm",
                               "height=50.00 mm",
                               "Greeting=",
                               "  font-family=DejaVu Sans",
                               "  font-size=12.0",
                               "  font-styleex=1",
                               "  Colour=#112233",
                               "  text-anchor=middle",
                               "  Shadow=#445566", // a linked class's row under its group
                               "orphan=",          // a link to no group: a group of its own
                               "  stroke=#000000",
                               "  stroke-width=2.00 mm",
                               "rule=",
                               "  stroke-width=1.50 mm", // fill and stroke fixed; "hidden" not shown at all
                               "box=",
                               "  width=10.00 mm",
                               "  translatex=-2.50 mm",
                               "  scale=1.250",
                               "  display=inline",
                               "  fill=none",
                               "  stroke=#abcdef",
                               "base=",
                               "  fill=#00ff00",
                               "  stroke=#111111",
                               "merged=", // each property once, with the value that applies
                               "  fill=#ff0000",
                               "  stroke=#111111",
                               "  merge=base",
                               "lone=",
                               "  baseline-anchor=middle",
                               "grad=",
                               "  fill=url(#gra0)",
                           }));

    // Pairs: the partner hides behind its first; a lone baseline-anchor stands alone.
    TStyleNode *fill = model.FindProperty(QStringLiteral("title"), QStringLiteral("fill"));
    // Link is the partner node that shares the first's row.
    ASSERT_TRUE(fill && fill->Link);
    EXPECT_EQ(fill->Link->Name, QStringLiteral("fill-opacity"));
    // Asking for the partner by name yields the same node as its first.
    EXPECT_EQ(model.FindProperty(QStringLiteral("title"), QStringLiteral("fill-opacity")), fill);
    // The partner keeps its own stored value: title's baseline-anchor is "end".
    EXPECT_EQ(model.FindProperty(QStringLiteral("title"), QStringLiteral("text-anchor"))->Link->Value,
              QStringLiteral("end"));
    // Properties of a noedit:all class and those named in a noedit list are not found at all.
    EXPECT_FALSE(model.FindProperty(QStringLiteral("hidden"), QStringLiteral("fill")));
    EXPECT_FALSE(model.FindProperty(QStringLiteral("rule"), QStringLiteral("fill")));

    // Editable: named rows with a value and an editor of their kind.
    EXPECT_TRUE(TZuStyleTreeModel::IsEditable(fill));
    // The merge row is shown with its value but cannot be edited.
    EXPECT_FALSE(TZuStyleTreeModel::IsEditable(model.FindProperty(QStringLiteral("merged"), QStringLiteral("merge"))));
    // Row 2 is the "Greeting" group, which has no value to edit; row 0 is the top-level svg width.
    EXPECT_FALSE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable); // a group
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // Measure 2 is centimetres: the stored 100 mm now reads as 10.00 cm.
    model.SetMeasure(2);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("10.00 cm"));
}

// The demo calendar's drawing, with each of its styles, shows a caption of
// the edition's texts for every class and property, in English and Hebrew.
TEST(StyleTree, TheDemoCalendarReadsInTheEditionsLanguages) {
    // Checks the edition's language file against the demo calendar and three style sheets. Each
    // sheet is wrapped by SvgText with an empty body, so only its classes give rows.
    const QString texts = vtest::SourcePath(QStringLiteral("edition/program/volumbra.VLB-DEMO.lng"));
    QList<QByteArray> drawings = {
        vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("edition/content/drawings/calendar.svg")))};
    for (const char *style : {"harbour", "sunset", "forest"})
        drawings << styletest::SvgText(
            vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("edition/content/styles/%1.css").arg(QLatin1String(style)))),
            {});
    // Only the calendar's read is checked here; an empty style sheet would just give no rows.
    ASSERT_FALSE(drawings.first().isEmpty());
    for (const char *language : {"english", "hebrew"}) {
        SCOPED_TRACE(language);
        // The language list cache is cleared before each language is read and again once both are
        // done.
        ClearLanguageListCache();
        const std::optional<TLanguageItems> items =
            ReadLanguageSection(texts, QLatin1String(language), QStringLiteral("STYLEEDITOR"));
        ASSERT_TRUE(items.has_value());
        QHash<QString, QString> captions;
        // Lines for which ItemKey gives no key are skipped; the rest map key to caption text.
        for (const TLanguageItem &item : *items)
            if (const std::optional<QByteArray> key = ItemKey(item.Line))
                captions.insert(QString::fromLatin1(*key), ItemValueText(item));
        const bool hebrew = QLatin1String(language) == QLatin1String("hebrew");
        for (const QByteArray &text : drawings) {
            auto doc = styletest::LoadSvg(text);
            TZuStyleTreeModel model;
            QStringList missing;
            // An empty caption counts as absent, so the loader falls back to the default just as
            // in the first test.
            model.Load(doc.get(), [&](const QString &key, const QString &def) {
                const QString caption = captions.value(key);
                return caption.isEmpty() ? def : caption;
            });
            // Only rows a user can see are checked: hidden nodes and the children of hidden nodes
            // are skipped.
            for (const TStyleNode *node : model.AllNodes()) {
                if (!node->Visible || (node->Parent && !node->Parent->Visible))
                    continue;
                // Same key scheme as the loader uses: a group by its class name, a property as
                // "class-property", for example "title-fill".
                const QString key = node->Group ? node->Name : node->Item->Name + u'-' + node->Name;
                const QString caption = captions.value(key);
                // A Hebrew caption must contain at least one letter of the Hebrew alphabet, U+05D0
                // to U+05EA; an untranslated English text would fail here.
                if (caption.isEmpty() || (hebrew && !caption.contains(QRegularExpression(QStringLiteral("[\\x{05D0}-\\x{05EA}]")))))
                    missing << key;
            }
            // The failure message lists every missing key, space-separated.
            EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
        }
    }
    ClearLanguageListCache();
}

// StripCell cuts 16×16 pictures from named strips. The format strip has six cells (0 to 5) and 6
// is past its end. Cells 0 and 3 are the set and unset looks of one style, so they must differ.
TEST(StyleTree, PicturesComeFromTheProgramsStrips) {
    // Font styles: three set, three not set; anchors: three each way.
    for (int cell = 0; cell < 6; ++cell)
        EXPECT_EQ(StripCell(QLatin1String(kFormatStrip), cell).size(), QSize(16, 16)) << cell;
    EXPECT_TRUE(StripCell(QLatin1String(kFormatStrip), 6).isNull());
    EXPECT_NE(StripCell(QLatin1String(kFormatStrip), 0), StripCell(QLatin1String(kFormatStrip), 3));
    // Each alignment strip has three cells (0 to 2); cell 3 is past its end.
    for (const char *strip : {kAlignmentHStrip, kAlignmentVStrip}) {
        EXPECT_FALSE(StripCell(QLatin1String(strip), 2).isNull()) << strip;
        EXPECT_TRUE(StripCell(QLatin1String(strip), 3).isNull()) << strip;
    }
    // An unknown strip name gives a null picture rather than failing.
    EXPECT_TRUE(StripCell(QStringLiteral("NO_SUCH_STRIP"), 0).isNull());
    TZuColorEdit colour;
    EXPECT_FALSE(colour.WheelButton()->icon().isNull());
    EXPECT_FALSE(colour.TransparencyButton()->icon().isNull());
}

// Each test loads the EveryKind drawing into a shown style editor and records every change it
// reports.
class StyleTreeEditing : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = styletest::LoadSvg(styletest::EveryKind());
        // A window large enough that the rows and editor cells tested below have room to show.
        tree_.resize(400, 600);
        // Two preset sizes, which the font-size combo box lists as its two items.
        tree_.FontSizes = {QStringLiteral("10"), QStringLiteral("12")};
        tree_.LoadStyles(doc_.get());
        tree_.show();
        // Each report is stored as "class:names=values", with names and values comma-joined in the
        // same order, for example "title:fill,fill-opacity=#112233,0.4". The tree is the context
        // object, so the connection ends with it.
        QObject::connect(&tree_, &TZuStyleEditor::OnStylesChanged, &tree_,
                         [this](TSVGStyleSheet *item, const QStringList &names, const QStringList &values) {
                             reports_ << item->Name + u':' + names.join(u',') + u'=' + values.join(u',');
                         });
    }

    // Opens the value cell of a class's property and gives its editor.
    template <class T>
    T *Edit(const char *cls, const char *name) {
        // Returns null, after a failed expectation, when the property has no row or its editor is
        // not of type T. Callers then stop on ASSERT_TRUE.
        TStyleNode *node = tree_.Model()->FindProperty(QLatin1String(cls), QLatin1String(name));
        EXPECT_TRUE(node);
        if (!node)
            return nullptr;
        // Column 1 is the value cell, where editors open.
        const QModelIndex cell = tree_.Model()->IndexOf(node, 1);
        tree_.setCurrentIndex(cell); // opens the editor
        // When this cell is already current, setCurrentIndex changes nothing and opens no editor,
        // so edit() opens it directly.
        if (!tree_.indexWidget(cell))
            tree_.edit(cell); // the same row again
        // qobject_cast yields null for an editor of another type, which the expectation reports
        // with the class and property.
        auto *editor = qobject_cast<T *>(tree_.indexWidget(cell));
        EXPECT_TRUE(editor) << cls << "-" << name;
        return editor;
    }

    // Declared before tree_, so the drawing is destroyed after the editor that was loaded from it.
    std::unique_ptr<TSVG_GDI> doc_;
    TZuStyleEditor tree_;
    QStringList reports_;
};

// Length editors work in the chosen measure, here centimetres, and report millimetres with three
// decimals.
TEST_F(StyleTreeEditing, LengthsInTheMeasureComeBackInMillimetres) {
    tree_.SetMeasure(2);
    auto *width = Edit<TZuWidthEdit>("box", "width");
    ASSERT_TRUE(width);
    // The stored 10 mm opens as 1.0 cm, and the limits and step are in centimetres as well.
    EXPECT_EQ(width->Value(), 1.0);
    EXPECT_EQ(width->MinValue(), 0.3);
    EXPECT_EQ(width->MaxValue(), 999);
    EXPECT_EQ(width->Increment(), 0.5);
    // Left as shown: nothing is reported and the stored 10 stays.
    EXPECT_TRUE(tree_.EndEditNode());
    EXPECT_TRUE(reports_.isEmpty());
    EXPECT_EQ(tree_.Model()->FindProperty(QStringLiteral("box"), QStringLiteral("width"))->Value, QStringLiteral("10"));

    width = Edit<TZuWidthEdit>("box", "width");
    ASSERT_TRUE(width);
    // 2.5 cm × 10 gives the reported "25.000".
    width->SetValue(2.5);
    tree_.EndEditNode();
    EXPECT_EQ(reports_, QStringList{"box:width=25.000"});
    width = Edit<TZuWidthEdit>("box", "width");
    ASSERT_TRUE(width);
    // 1 cm differs from the 25 mm now stored, so it is reported as "10.000".
    width->SetValue(1);
    tree_.EndEditNode();
    EXPECT_EQ(reports_.last(), QStringLiteral("box:width=10.000"));

    auto *shift = Edit<TZuTranslateEdit>("box", "translatex");
    ASSERT_TRUE(shift);
    // The stored -2.5 mm shows as -0.25 cm; the negative minimum lets a shift go either way.
    EXPECT_EQ(shift->Value(), -0.25);
    EXPECT_EQ(shift->MinValue(), -999);
    shift->SetValue(0.5);
    tree_.EndEditNode();
    EXPECT_EQ(reports_.last(), QStringLiteral("box:translatex=5.000"));

    // Scale has no unit, so the measure does not touch it; it is written with three decimals.
    auto *scale = Edit<TZuScaleEdit>("box", "scale");
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->Value(), 1.25);
    EXPECT_EQ(scale->MinValue(), 0.01);
    EXPECT_EQ(scale->MaxValue(), 99);
    scale->SetValue(0.75);
    // Return both applies the value and closes the editor.
    ctest::Key(scale, Qt::Key_Return);
    EXPECT_EQ(reports_.last(), QStringLiteral("box:scale=0.750"));
    EXPECT_FALSE(tree_.IsEditing());
}

TEST_F(StyleTreeEditing, FontSizesAreLimitedAndWrittenWithADot) {
    // Typed text paired with what is stored: clamped to 1..256, with the comma read as a dot.
    const std::pair<const char *, const char *> typed[] = {{"300", "256"}, {"12,5", "12.5"}, {"0", "1"}};
    for (const auto &[text, stored] : typed) {
        auto *box = Edit<QComboBox>("title", "font-size");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->count(), 2);
        EXPECT_EQ(box->lineEdit()->maxLength(), 5);
        box->lineEdit()->selectAll();
        // Typing "x" and "-" after the digits is rejected, so the field keeps only the digits.
        ctest::Type(box->lineEdit(), QLatin1String(text) + QStringLiteral("x-")); // letters and signs do not go in
        EXPECT_EQ(box->currentText(), QLatin1String(text));
        ctest::Key(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(reports_.last(), QStringLiteral("title:font-size=") + QLatin1String(stored));
    }
}

TEST_F(StyleTreeEditing, PairsReportBothNamesAndButtonsApplyAtOnce) {
    auto *colour = Edit<TZuColorEdit>("title", "fill");
    ASSERT_TRUE(colour);
    // The title's fill has fill-opacity as its partner, so the opacity control shows its stored
    // 0.5. The colour comes with a full alpha byte.
    EXPECT_TRUE(colour->OpacityVisible());
    EXPECT_EQ(colour->Opacity(), 0.5);
    EXPECT_EQ(colour->Color(), 0xFF112233u);
    colour->SetOpacity(0.4);
    // Colour changes are reported on each Changed signal while the editor stays open. Both names
    // go out even when only the opacity moved.
    emit colour->Changed();
    EXPECT_EQ(reports_, QStringList{"title:fill,fill-opacity=#112233,0.4"});
    colour->SetColor(0xFF12AB34);
    emit colour->Changed();
    // Colours are written in uppercase hex, whatever case was stored.
    EXPECT_EQ(reports_.last(), QStringLiteral("title:fill,fill-opacity=#12AB34,0.4"));
    EXPECT_TRUE(tree_.IsEditing()); // the field stays open
    tree_.EndEditNode();

    // Without a partner only the colour is reported, and no transparency button.
    colour = Edit<TZuColorEdit>("box", "stroke");
    ASSERT_TRUE(colour);
    EXPECT_FALSE(colour->OpacityVisible());
    EXPECT_TRUE(colour->TransparencyButton()->isHidden());
    colour->SetColor(0xFF000080);
    emit colour->Changed();
    EXPECT_EQ(reports_.last(), QStringLiteral("box:stroke=#000080"));

    auto *anchors = Edit<TZuAlignmentEdit>("title", "text-anchor");
    ASSERT_TRUE(anchors);
    // Paired anchors: Horizontal 1 is "middle" and Vertical 2 is "end", both as AnchorIndex counts
    // them.
    EXPECT_EQ(anchors->Mode(), 3);
    EXPECT_EQ(anchors->Horizontal(), 1);
    EXPECT_EQ(anchors->Vertical(), 2);
    EXPECT_EQ(anchors->NaturalWidth(), 6 * 17 + 9);
    // Buttons 0 to 2 set the horizontal anchor and 3 to 5 the vertical. Button 3 makes
    // baseline-anchor "start" and keeps text-anchor "middle".
    anchors->Button(3)->click();
    EXPECT_EQ(reports_.last(), QStringLiteral("title:text-anchor,baseline-anchor=middle,start"));
    auto *lone = Edit<TZuAlignmentEdit>("lone", "baseline-anchor");
    ASSERT_TRUE(lone);
    // A lone baseline-anchor still uses the vertical buttons 3 to 5: button 5 gives "end".
    EXPECT_EQ(lone->Mode(), 2);
    EXPECT_EQ(lone->Vertical(), 1);
    lone->Button(5)->click();
    EXPECT_EQ(reports_.last(), QStringLiteral("lone:baseline-anchor=end"));

    auto *style = Edit<TZuFontStyleEdit>("title", "font-styleex");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Value(), 1);
    style->Button(2)->click();
    // Clicking button 2 turned the stored 1 into 5, adding 4 to the style value.
    EXPECT_EQ(reports_.last(), QStringLiteral("title:font-styleex=5"));

    auto *shown = Edit<QCheckBox>("box", "display");
    ASSERT_TRUE(shown);
    // "inline" shows as checked; unchecking writes "none".
    EXPECT_TRUE(shown->isChecked());
    shown->click();
    EXPECT_EQ(reports_.last(), QStringLiteral("box:display=none"));
}

// The editor covers the value cell; the button rows stand at the cell's
// start, its right edge when mirrored, where a check box also moves 2
// pixels left and other fields 4 pixels left and one pixel shorter, as far
// as the tree reaches: nothing of an editor leaves it.
TEST_F(StyleTreeEditing, EditorsArePlacedInTheCellForBothDirections) {
    enum Place { Buttons, Check, Field };
    const struct {
        const char *cls, *name;
        Place place;
    } cases[] = {{"title", "font-styleex", Buttons}, {"title", "text-anchor", Buttons}, {"lone", "baseline-anchor", Buttons},
                 {"box", "display", Check},         {"box", "width", Field},           {"title", "font-size", Field},
                 {"base", "fill", Field}};
    // Every case runs in both directions on the same tree, whose layout direction is switched in
    // place.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        tree_.setLayoutDirection(direction);
        const bool rtl = direction == Qt::RightToLeft;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.cls) + "-" + c.name + (rtl ? " mirrored" : ""));
            // QWidget accepts every editor type, since only its geometry is checked.
            QWidget *editor = Edit<QWidget>(c.cls, c.name);
            ASSERT_TRUE(editor);
            const QRect cell =
                tree_.visualRect(tree_.Model()->IndexOf(tree_.Model()->FindProperty(QLatin1String(c.cls), QLatin1String(c.name)), 1));
            const QRect r = editor->geometry();
            switch (c.place) {
            case Buttons:
                // Button rows start at the cell's leading edge (right when mirrored) and stay
                // narrower than the cell.
                EXPECT_EQ(rtl ? r.right() : r.left(), rtl ? cell.right() : cell.left());
                EXPECT_LT(r.width(), cell.width());
                break;
            case Check:
                // Mirrored check box: 2 pixels left of the cell on both sides, its left edge
                // clamped at 0 so it stays in the tree.
                EXPECT_EQ(r, rtl ? QRect(QPoint(qMax(0, cell.left() - 2), cell.top()), cell.bottomRight() - QPoint(2, 0))
                                 : cell);
                break;
            case Field: {
                // A number field keeps the height its font needs; nothing
                // is moved out of the tree.
                const QRect want =
                    rtl ? QRect(QPoint(qMax(0, cell.left() - 4), cell.top()), cell.bottomRight() - QPoint(4, 1)) : cell;
                // The field may be taller than the cell when its minimum height is greater.
                EXPECT_EQ(r, QRect(want.topLeft(), QSize(want.width(), qMax(want.height(), editor->minimumHeight()))));
                break;
            }
            }
            // Every part of the editor (a colour's wheel button too) lies in the tree.
            QList<QWidget *> parts = editor->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            parts << editor;
            for (QWidget *part : parts)
                if (part->isVisible()) {
                    const QRect shown(part->mapTo(tree_.viewport(), QPoint(0, 0)), part->size());
                    EXPECT_TRUE(tree_.viewport()->rect().contains(shown)) << part->objectName().toStdString();
                }
            // Each editor is closed before the next case opens another.
            tree_.CancelEditNode();
        }
    }
}

// A fill or stroke is always written as a colour: the wheel's pop-up has no
// bar for no colour.
TEST_F(StyleTreeEditing, ColourPopUpOffersColoursOnly) {
    auto *colour = Edit<TZuColorEdit>("base", "fill");
    ASSERT_TRUE(colour);
    bool opened = false;
    // The timer fires once events are processed after the click. opened stays false unless a
    // TZuColorPopup is the active pop-up at that moment.
    QTimer::singleShot(0, [&opened] {
        if (auto *popup = qobject_cast<TZuColorPopup *>(QApplication::activePopupWidget())) {
            opened = true;
            EXPECT_FALSE(popup->sbtNoColor->isVisible());
            // Escape sent to the colour grid closes the pop-up without choosing a colour.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            QApplication::sendEvent(popup->ColorGridDefault, &escape);
        }
    });
    colour->WheelButton()->click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(reports_.isEmpty()) << "nothing chosen, nothing written";
}

TEST_F(StyleTreeEditing, EscapeDropsTheEditAndTellsTheWindow) {
    // Counts the end-of-edit messages the editor sends to its parent window.
    struct Window : QWidget {
        int messages = 0;
        bool event(QEvent *e) override {
            if (e->type() == kStyleEditorEndEditMessage)
                ++messages;
            return QWidget::event(e);
        }
    } window;
    // The tree becomes the window's child so its messages reach the window.
    tree_.setParent(&window);
    // Back is declared after window, so it is destroyed first and gives tree_ back before window's
    // destructor could delete it as a child. The fixture destroys tree_ again later.
    struct Back {
        QWidget &tree;
        ~Back() { tree.setParent(nullptr); }
    } back{tree_};
    window.show();
    auto *box = Edit<QComboBox>("title", "font-size");
    ASSERT_TRUE(box);
    box->setEditText(QStringLiteral("20"));
    ctest::Key(box->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(tree_.IsEditing());
    EXPECT_TRUE(reports_.isEmpty());
    // The count is checked only after pending events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.messages, 1);
}

TEST_F(StyleTreeEditing, LeavingAComboBoxAppliesIt) {
    QLineEdit elsewhere;
    elsewhere.show();
    auto *box = Edit<QComboBox>("title", "font-size");
    ASSERT_TRUE(box);
    box->setEditText(QStringLiteral("14"));
    elsewhere.setFocus();
    // A focus-out sent straight to the line edit applies the typed size and closes the editor.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(box->lineEdit(), &out);
    EXPECT_EQ(reports_, QStringList{"title:font-size=14"});
    EXPECT_FALSE(tree_.IsEditing());
}

} // namespace
