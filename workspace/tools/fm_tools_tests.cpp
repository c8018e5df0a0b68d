// The tools panel in the main window on the demo photo book: what a
// refresh shows and leaves alone, the commands of the element pages with
// their arguments and undo steps, the slider gesture and the position page.

#include "workspace/tools/fm_tools.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/buttons/zu_color_button.h"
#include "controls/library/zu_lib_browser.h"
#include "controls/combos/zu_font_combo_box.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/misc/zu_switch.h"
#include "controls/sliders/zu_slider_edit.h"
#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "core/util/ini_engine.h"
#include "core/util/units.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/object_kinds.h"
#include "document/elements/text_object.h"
#include "document/model/double_page.h"
#include "document/model/object_ini.h"
#include "editors/style/alignment_edit.h"
#include "tests/support/gui_session.h"
#include "workspace/tests/main_window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

TEST(ToolsPanelRules, PercentagesAndSimpleText) {
    const std::pair<int, int> toPercent[] = {{0, 0}, {255, 100}, {200, 78}, {102, 40}, {153, 60}};
    for (const auto &[t, p] : toPercent)
        EXPECT_EQ(TransparencyToPercent(t), p) << t;
    const std::pair<int, int> toValue[] = {{0, 0}, {100, 255}, {40, 102}, {60, 153}, {78, 199}};
    for (const auto &[p, t] : toValue)
        EXPECT_EQ(PercentToTransparency(p), t) << p;
    // The text is the last field and keeps its own semicolons.
    EXPECT_EQ(ToolsSimpleTextArg(QStringLiteral("Arial"), QStringLiteral("24"), 1, 1,
                                 QStringLiteral("#FF0000"), QStringLiteral("Sun; sea")),
              QStringLiteral("Arial;24;1;1;#FF0000;Sun; sea"));
}

class ToolsPanel : public wtest::MainWindowTest {
protected:
    void SetUp() override {
        wtest::MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(NewBook());
        M().SetCreativeMode(true, false);
        tools_ = M().findChild<TfmTools *>(QStringLiteral("Tools"));
        ASSERT_NE(tools_, nullptr);
        ASSERT_EQ(tools_->Editor(), &E());
    }
    template <class T> T *C(const char *name) {
        T *w = tools_->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Photo() {
        QImage photo(300, 200, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        const QString file = Path(QStringLiteral("photo.jpg"));
        EXPECT_TRUE(photo.save(file, "JPEG"));
        return file;
    }
    TFBLayoutObject *Add(quint8 Kind, const QString &File, float W = 100, float H = 50) {
        TFBLayoutObject *e =
            E().ObjectAdd(Kind, File, -10000, -10000, W, H, 0, StateBit(losSelected));
        EXPECT_NE(e, nullptr);
        E().SetSelectedObject(e);
        tools_->UpdateFromSelection();
        return e;
    }
    QList<int> VisiblePages() {
        QList<int> out;
        auto *tabs = C<QTabWidget>("PageControl");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                out << i;
        return out;
    }
    void ExpectDatesButtonFollowsTheStyle();
    TfmTools *tools_ = nullptr;
};

// An empty picture offers only its edit button; a refresh of a picture at
// transparency 200 shows 78 % and writes nothing back.
TEST_F(ToolsPanel, PictureRefreshShowsAndLeavesTheElementAlone) {
    Add(otImage, QString());
    EXPECT_FALSE(tools_->NoToolsShown());
    EXPECT_EQ(VisiblePages(), (QList<int>{tpImage, tpEffects, tpPosition}));
    EXPECT_TRUE(C<QWidget>("btImageEdit")->isEnabled());
    for (const char *name :
         {"sbtImageRotateLeft", "sbtImageFit", "btImageClear", "seditImageAlpha"})
        EXPECT_FALSE(C<QWidget>(name)->isEnabled()) << name;

    TFBLayoutObject *picture = Add(otImage, Photo());
    EXPECT_TRUE(C<QWidget>("sbtImageRotateLeft")->isEnabled());
    picture->SetTransparency(200);
    tools_->UpdateFromSelection();
    EXPECT_EQ(C<TZuSliderEdit>("seditImageAlpha")->Value(), 78);
    EXPECT_EQ(picture->Transparency, 200);
    EXPECT_EQ(picture->Ini->ReadInteger(QStringLiteral("transparency"), 0), 200);

    E().ClearSelection();
    tools_->UpdateFromSelection();
    EXPECT_TRUE(tools_->NoToolsShown());
}

// A drag from 40 % to 60 % is one undo step that ends at 153.
TEST_F(ToolsPanel, SliderGestureIsOneUndoStep) {
    TFBLayoutObject *picture = Add(otImage, Photo());
    E().ImageCommand(13, QStringLiteral("102"), static_cast<TFBImageObject *>(picture));
    tools_->UpdateFromSelection();
    auto *slider = C<TZuSliderEdit>("seditImageAlpha");
    ASSERT_EQ(slider->Value(), 40);
    slider->EventPhase = 2;
    emit slider->OnBeforeSlide();
    slider->EventPhase = 0;
    slider->SetValue(50);
    slider->SetValue(60);
    slider->EventPhase = 3;
    emit slider->OnAfterSlide();
    slider->EventPhase = 0;
    picture = E().Selected;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Transparency, 153);
    EXPECT_EQ(picture->Ini->ReadInteger(QStringLiteral("transparency"), 0), 153);
    E().Undo();
    const QString id = picture->Ini->Id;
    TFBLayoutObject *back = E().FindObjectOnSpread(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Transparency, 102);
}

// The quick text with bold, centred and red is one command; leaving the
// field again sends nothing, so one Undo takes the text back.
TEST_F(ToolsPanel, QuickTextSendsOnceWithItsFormat) {
    auto *text = static_cast<TFBTextObject *>(Add(otText, QString(), 80, 30));
    auto *quick = C<QLineEdit>("editTextQuick");
    EXPECT_FALSE(C<QWidget>("sbtTextBold")->isEnabled());
    quick->setText(QStringLiteral("Sun; sea"));
    emit quick->textEdited(quick->text());
    EXPECT_TRUE(C<QWidget>("sbtTextBold")->isEnabled());
    EXPECT_TRUE(C<QWidget>("btTextEdit")->isEnabled());
    auto *size = C<QComboBox>("cbTextSize");
    size->setEditText(QStringLiteral("24"));
    C<QToolButton>("sbtTextBold")->setChecked(true);
    C<QToolButton>("sbtTextCenter")->setChecked(true);
    C<TZuColorButton2>("sbtTextColor")->SetColor(0xFFFF0000u);
    const QString font = C<QComboBox>("cbTextFont")->currentText();
    emit quick->editingFinished();
    text = static_cast<TFBTextObject *>(E().Selected);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, QStringLiteral("Sun; sea"));
    EXPECT_EQ(text->TextType, QStringLiteral("simple"));
    EXPECT_EQ(text->SimpleFormat.Size, 24);
    EXPECT_EQ(text->SimpleFormat.Style, 1);
    EXPECT_EQ(text->SimpleFormat.Alignment, 1);
    EXPECT_EQ(text->SimpleFormat.FontName, font);
    EXPECT_EQ(text->Ini->ReadString(QStringLiteral("simpletext")).section(u';', 1, 4),
              QStringLiteral("24;1;1;#FF0000"));
    tools_->UpdateFromSelection();
    emit quick->editingFinished();
    const QString id = text->Ini->Id;
    E().Undo();
    auto *back = dynamic_cast<TFBTextObject *>(E().FindObjectOnSpread(id));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Text.isEmpty());
}

// With the aspect switch on, a width of 80 for a 100 x 50 element gives
// the height 40 before the resize is sent.
TEST_F(ToolsPanel, PositionKeepsTheAspect) {
    const int measure = CurrentMeasure;
    const auto restore = qScopeGuard([measure] { CurrentMeasure = measure; });
    CurrentMeasure = mcMillimetre;
    tools_->UpdateTexts();
    TFBLayoutObject *e = Add(otText, QString(), 100, 50);
    C<TZuSwitch>("swPosAspectRatio")->SetState(1);
    auto *w = C<TZuSpinEdit>("seditPosW");
    ASSERT_TRUE(w->isEnabled());
    w->SetValue(80);
    emit w->OnExit();
    EXPECT_NEAR(C<TZuSpinEdit>("seditPosH")->ValueAsMM(), 40, 0.01);
    e = E().Selected;
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->Width, 80, 0.01);
    EXPECT_NEAR(e->Height, 40, 0.01);
    // A fixed element shows its place with every field off.
    e->SetStates(TFBLayoutObjectStates(e->States | StateBit(losFixedPosition)));
    tools_->UpdatePosition();
    for (const char *name : {"seditPosX", "seditPosY", "seditPosW", "seditPosH", "seditPosR"})
        EXPECT_FALSE(C<QWidget>(name)->isEnabled()) << name;
}

// The background's colour goes as "#FF" and six digits; Backspace clears a
// picture through its page's button.
TEST_F(ToolsPanel, BackgroundColourAndBackspace) {
    auto *spread = dynamic_cast<TFBDoublePage *>(E().GetCurrentDoublePage());
    ASSERT_NE(spread, nullptr);
    auto *bg = dynamic_cast<TFBBackgroundObject *>(spread->Left->GetBackground());
    ASSERT_NE(bg, nullptr);
    E().SetSelectedObject(bg);
    tools_->UpdateFromSelection();
    ASSERT_EQ(VisiblePages(), QList<int>{tpBackground});
    auto *colour = C<TZuColorButton2>("sbtBackgroundColor");
    colour->SetColor(0xFF12AB34u);
    emit colour->OnColorSelect();
    bg = dynamic_cast<TFBBackgroundObject *>(spread->Left->GetBackground());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->Ini->ReadString(QStringLiteral("color")).toUpper(), QStringLiteral("#FF12AB34"));

    auto *picture = static_cast<TFBImageObject *>(Add(otImage, Photo()));
    ASSERT_FALSE(picture->IsEmpty());
    EXPECT_FALSE(tools_->HandleBackspace(Qt::Key_Backspace, Qt::ShiftModifier));
    EXPECT_TRUE(tools_->HandleBackspace(Qt::Key_Backspace, Qt::NoModifier));
    ASSERT_NE(E().Selected, nullptr);
    EXPECT_TRUE(E().Selected->IsEmpty());
}

// Changes made through the panel as configparser reads them from the
// project's index; the one Undo of each gives the index back byte for byte.
TEST_F(ToolsPanel, ProjectIndexAsConfigparserReadsIt) {
    VTEST_REQUIRE_TOOL("python3");
    auto *spread = dynamic_cast<TFBDoublePage *>(E().GetCurrentDoublePage());
    ASSERT_NE(spread, nullptr);
    Add(otImage, Photo());
    const auto index = [this](const char *name) {
        const QString file = Path(QLatin1String(name));
        EXPECT_TRUE(E().WriteProjectDat(file, 1));
        return file;
    };
    const auto keys = [](const QString &file) {
        const vtest::ToolResult r = vtest::RunTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import configparser,sys\n"
                 "raw=open(sys.argv[1],'rb').read()\n"
                 "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else "
                 "raw.decode('utf-8-sig')\n"
                 "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
                 "c.read_string(text)\n"
                 "for s in c.sections():\n"
                 "  for k in ('transparency','color'):\n"
                 "    if k in c[s]: print(k+'='+c[s][k].upper())\n"),
             file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    };
    const auto undoneEquals = [&](const QString &before) {
        E().Undo();
        const QByteArray a = vtest::ReadFileBytes(before),
                         c = vtest::ReadFileBytes(index("undone.dat"));
        EXPECT_TRUE(a == c) << a.toStdString() << "\n----\n" << c.toStdString();
    };

    // A slider drag from 100 % to 60 %.
    QString before = index("a.dat");
    auto *slider = C<TZuSliderEdit>("seditImageAlpha");
    slider->EventPhase = 2;
    emit slider->OnBeforeSlide();
    slider->SetValue(60);
    slider->EventPhase = 3;
    emit slider->OnAfterSlide();
    slider->EventPhase = 0;
    EXPECT_TRUE(keys(index("b.dat")).contains(QStringLiteral("transparency=153")));
    undoneEquals(before);

    // The background's colour.
    E().SetSelectedObject(spread->Left->GetBackground());
    tools_->UpdateFromSelection();
    before = index("a.dat");
    auto *colour = C<TZuColorButton2>("sbtBackgroundColor");
    colour->SetColor(0xFF12AB34u);
    emit colour->OnColorSelect();
    EXPECT_TRUE(keys(index("b.dat")).contains(QStringLiteral("color=#FF12AB34")));
    undoneEquals(before);
}

// Clip art: its pages, a mirror as one command, and a drag of its slider.
TEST_F(ToolsPanel, ClipartMirrorAndSlider) {
    TFBLayoutObject *clip =
        Add(otClipart, ExpandPath(QStringLiteral("{clipart}/balloon.clp")), 40, 40);
    ASSERT_NE(clip, nullptr);
    ASSERT_FALSE(clip->IsEmpty());
    EXPECT_EQ(VisiblePages(), (QList<int>{tpClipart, tpEffects, tpPosition}));
    C<QToolButton>("sbtClipartMirrorH")->click();
    clip = E().Selected;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Ini->ReadInteger(QStringLiteral("mirroring"), 0), 1);
    tools_->UpdateFromSelection();
    auto *slider = C<TZuSliderEdit>("seditClipartAlpha");
    EXPECT_EQ(slider->Value(), 100);
    slider->EventPhase = 2;
    emit slider->OnBeforeSlide();
    slider->SetValue(60);
    slider->EventPhase = 3;
    emit slider->OnAfterSlide();
    slider->EventPhase = 0;
    EXPECT_EQ(E().Selected->Transparency, 153);
    E().Undo();
    ASSERT_NE(E().FindObjectOnSpread(clip->Ini->Id), nullptr);
    EXPECT_EQ(E().FindObjectOnSpread(clip->Ini->Id)->Transparency, 255);
}

// Page numbers: the alignment follows on the selected number while its
// drop-down is open, and on all of them, as one undo step, when it closes.
TEST_F(ToolsPanel, PageNumberAlignmentLiveThenForAll) {
    E().ObjectAddInAllPages(otPageNumber, QString(), -10000, -10000, -9999, -9999, 0, 0);
    QList<TFBObjectIni *> numbers;
    for (TFBObjectIni *ini : E().AllRecords())
        if (ini->ObjectType == otPageNumber)
            numbers << ini;
    ASSERT_GE(numbers.size(), 2);
    // The cover has none.
    E().Navigate(1);
    TFBLayoutObject *selected = nullptr;
    for (TFBObjectIni *ini : numbers)
        if (!selected)
            selected = E().FindObjectOnSpread(ini->Id);
    ASSERT_NE(selected, nullptr);
    const QString id = selected->Ini->Id;
    const QString original = selected->Ini->ReadString(QStringLiteral("alignment"));
    const int target = original == QLatin1String("2") ? 3 : 2;
    E().SetSelectedObject(selected);
    tools_->UpdateFromSelection();
    ASSERT_EQ(VisiblePages(), QList<int>{tpPageNumber});
    // The list names each alignment by its value: a new number sits at the
    // bottom centre.
    auto *edit = C<TZuAlignmentEdit>("cbPNoAlignment");
    EXPECT_EQ(original, QLatin1String("5"));
    EXPECT_EQ(edit->currentText(), QLatin1String("Bottom centre"));
    const auto alignments = [&] {
        QStringList out;
        for (TFBObjectIni *ini : E().AllRecords())
            if (ini->ObjectType == otPageNumber)
                out << ini->ReadString(QStringLiteral("alignment"));
        return out;
    };
    const QStringList before = alignments();

    edit->SetAlignment(target);
    emit edit->OnAlignmentChange();
    EXPECT_EQ(E().FindObjectOnSpread(id)->Ini->ReadString(QStringLiteral("alignment")),
              QString::number(target));
    EXPECT_EQ(alignments().count(QString::number(target)),
              before.count(QString::number(target)) + 1);

    emit edit->OnCloseDropDown();
    EXPECT_EQ(alignments().count(QString::number(target)), alignments().size());
    E().Undo();
    EXPECT_EQ(alignments(), before);
}

// The style button shows the page number's style and browses the demo
// library; a choice restyles every page number in one undo step.
TEST_F(ToolsPanel, PageNumberStyleFromTheLibrary) {
    E().ObjectAddInAllPages(otPageNumber, QString(), -10000, -10000, -9999, -9999, 0, 0);
    E().Navigate(1);
    TFBLayoutObject *selected = nullptr;
    for (TFBObjectIni *ini : E().AllRecords())
        if (ini->ObjectType == otPageNumber && !selected)
            selected = E().FindObjectOnSpread(ini->Id);
    ASSERT_NE(selected, nullptr);
    E().SetSelectedObject(selected);
    tools_->UpdateFromSelection();
    auto *button = C<TZuDropDownButton>("sbtPNoStyle");
    ASSERT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->Preview().isNull());
    const QImage defaultLook = button->Preview();

    const auto styles = [&] {
        QStringList out;
        for (TFBObjectIni *ini : E().AllRecords())
            if (ini->ObjectType == otPageNumber)
                out << ini->ReadString(QStringLiteral("style"));
        return out;
    };
    const QStringList before = styles();
    QStringList listed;
    QTimer::singleShot(0, [&listed] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *browser = qobject_cast<TZuLibBrowser *>(w); browser && browser->isVisible()) {
                for (int i = 0; i < browser->ItemCount(); ++i)
                    listed << browser->Item(i)->Name;
                browser->ELVItemClick(int(listed.indexOf(QStringLiteral("circle"))));
            }
    });
    button->OnClick(button);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("default"), QStringLiteral("circle"), QStringLiteral("ribbon")}));
    EXPECT_EQ(styles(), QStringList(before.size(), QStringLiteral("circle")));
    tools_->UpdateFromSelection();
    EXPECT_NE(button->Preview(), defaultLook);
    E().Undo();
    EXPECT_EQ(styles(), before);
}

// The edit buttons and the window's double click take the one path to the
// element editors, over the main window.
TEST_F(ToolsPanel, EditButtonsOpenTheEditors) {
    QStringList calls;
    MainEntries().EditImageObject = [&](TFBImageObject &Image, QWidget *Parent) {
        calls << QStringLiteral("image");
        EXPECT_EQ(&Image, E().Selected);
        EXPECT_EQ(Parent, &M());
        return false;
    };
    MainEntries().EditTextObject = [&](TFBEdit &Edit, TFBTextObject *Text, QWidget *Parent) {
        calls << QStringLiteral("text");
        EXPECT_EQ(&Edit, &E());
        EXPECT_EQ(Text, E().Selected);
        EXPECT_EQ(Parent, &M());
        return true;
    };
    Add(otImage, QString());
    C<QPushButton>("btImageEdit")->click();
    TFBLayoutObject *text = Add(otText, QString(), 80, 30);
    C<QPushButton>("btTextEdit")->click();
    M().EditObject(text, 0);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("image"), QStringLiteral("text"),
                                  QStringLiteral("text")}));
    EXPECT_TRUE(M().PageView()->isEnabled());
}

// The panel's texts in both languages, and a picture of the text page of
// each for a person to look at.
TEST_F(ToolsPanel, EnglishTexts) {
    Add(otText, QString(), 80, 30);
    EXPECT_EQ(C<QTabWidget>("PageControl")->tabText(tpText), QStringLiteral("Text"));
    EXPECT_EQ(C<QPushButton>("btTextEdit")->text(), QStringLiteral("Edit..."));
    tools_->resize(230, 260);
    EXPECT_TRUE(tools_->grab().save(vtest::ScreenshotFile(QStringLiteral("tools-text-en"))));
}

class HebrewToolsPanel : public ToolsPanel {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("common"), QStringLiteral("language"),
                        QStringLiteral("hebrew"));
    }
};

// Right to left the page is mirrored, but turning left and aligning left
// stay left of their partners.
TEST_F(HebrewToolsPanel, HebrewTextsKeepLeftButtonsLeft) {
    Add(otText, QString(), 80, 30);
    EXPECT_EQ(C<QTabWidget>("PageControl")->tabText(tpText), QStringLiteral("טקסט"));
    const auto x = [this](const char *name) {
        return C<QWidget>(name)->mapTo(tools_, QPoint(0, 0)).x();
    };
    EXPECT_LT(x("sbtTextLeft"), x("sbtTextRight"));
    EXPECT_LT(x("sbtImageRotateLeft"), x("sbtImageRotateRight"));
    tools_->resize(230, 260);
    EXPECT_TRUE(tools_->grab().save(vtest::ScreenshotFile(QStringLiteral("tools-text-he"))));
}

} // namespace

// The dates button follows the style's [controls] dateedit; without it the
// Edit button stands centred under the style button, beside it the two end
// at the style button's outer edge. Each is as wide as its text needs (a
// longer text too), neither covers the other, and both stay on the page
// between its labels' edge and the style button's outer edge.
namespace {

void ToolsPanel::ExpectDatesButtonFollowsTheStyle() {
    ASSERT_TRUE(E().StyleIni);
    auto *dates = C<QPushButton>("btCalDate");
    auto *edit = C<QPushButton>("btCalEdit");
    const QRect style = C<QWidget>("sbtCalStyle")->geometry();
    const QRect labels = C<QWidget>("labCalStyle")->geometry();
    const bool rtl = edit->isRightToLeft();
    const QString lang = rtl ? QStringLiteral("he") : QStringLiteral("en");
    const int rowLeft = rtl ? style.left() : labels.left();
    const int rowRight = rtl ? labels.right() : style.right();
    const QString datesText = dates->text();
    const auto fits = [&](const QPushButton *b) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width()) << "the text is cut";
        EXPECT_GE(b->x(), rowLeft);
        EXPECT_LE(b->geometry().right(), rowRight);
    };
    struct Case {
        const char *dateedit;
        QString text;
    };
    const QString longer = datesText + QStringLiteral(" 2027");
    const Case cases[] = {{"1", datesText}, {"0", datesText}, {"1", longer}, {"1", datesText}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dateedit);
        SCOPED_TRACE(c.text.toStdString());
        dates->setText(c.text);
        E().StyleIni->WriteString(QStringLiteral("controls"), QStringLiteral("dateedit"), QLatin1String(c.dateedit));
        tools_->AttachEditor(&E());
        const bool shown = QLatin1String(c.dateedit) == QLatin1String("1");
        EXPECT_EQ(dates->isHidden(), !shown);
        EXPECT_TRUE(dates->isEnabled());
        fits(edit);
        if (shown) {
            fits(dates);
            EXPECT_FALSE(edit->geometry().intersects(dates->geometry()));
            // Dates at the outer edge, Edit before it in reading order.
            EXPECT_EQ(rtl ? dates->x() : dates->geometry().right(), rtl ? style.left() : style.right());
            EXPECT_TRUE(rtl ? edit->x() > dates->x() : edit->x() < dates->x());
        } else {
            EXPECT_NEAR(edit->geometry().center().x(), style.center().x(), 1);
        }
        // The calendar page, for a person to look at.
        QWidget *page = C<QTabWidget>("PageControl")->widget(tpCalendar);
        page->resize(230, 180);
        EXPECT_TRUE(page->grab().save(vtest::ScreenshotFile(
            QStringLiteral("tools-calendar-%1-%2%3")
                .arg(shown ? "dates" : "alone", lang, c.text == datesText ? "" : "-long"))));
    }
    // A new language's texts place the buttons again.
    dates->setText(longer);
    tools_->UpdateTexts();
    fits(dates);
    dates->setText(datesText);
    tools_->UpdateTexts();
    fits(dates);

    // Whole inside the panel at the window's smallest size and a large one.
    tools_->ShowSheets({tpCalendar});
    C<QTabWidget>("PageControl")->setCurrentIndex(tpCalendar);
    // The first idle moment of a shown window brings its tips.
    HandleModals();
    M().show();
    for (const QSize size : {M().minimumSize(), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        M().resize(size);
        WaitFor([this, size] { return M().size() == size && tools_->isVisible(); }, 2000);
        WaitFor(nullptr, 100);
        for (const QPushButton *b : {edit, dates})
            EXPECT_TRUE(tools_->rect().contains(QRect(b->mapTo(tools_, QPoint(0, 0)), b->size())))
                << b->objectName().toStdString() << " in a panel " << tools_->width() << " wide";
    }
}

} // namespace

TEST_F(ToolsPanel, DatesButtonFollowsTheStyle) {
    ExpectDatesButtonFollowsTheStyle();
}
TEST_F(HebrewToolsPanel, DatesButtonFollowsTheStyle) {
    ASSERT_TRUE(C<QWidget>("btCalEdit")->isRightToLeft());
    ExpectDatesButtonFollowsTheStyle();
}
