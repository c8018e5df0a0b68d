// The style's overlay entries as data.

#include "document/editor/gui_layers.h"

#include "core/util/ini_engine.h"

#include <gtest/gtest.h>

TEST(GuiLayers, EveryKindItsFieldsAndDefaults) {
    // Entry 4 has an unknown kind and entry 7 is empty, so only six entries load. "IMAGE" still
    // loads as kind "image".
    const auto style = TZuMemIniFile::FromText(QStringLiteral(
        "[layers]\ncount=8\nannotation=3\n"
        "0=IMAGE;logo;cover;66049;/pics/logo.png;1;2;3;4;128;1\n"
        "1=clipart;stamp;custom;2;/c/stamp.clp;5;6;7;8\n"
        "2=text;hint;last;1;DejaVu Sans;;;9;#FF102030;1;10;11;12;13\n"
        "3=rect;box;7;1;1;2;3;4;2.5\n"
        "4=tree;odd;all;1\n"
        "5=filledrect;fill;even;1;1;2;3;4;#80000000\n"
        "6=line;fold;pages;;0;1;0;300;1;#FFFF0000\n"
        "7=\n"));
    TFBGuiLayers layers(nullptr);
    layers.Load(*style);
    const TFBGuiLayerList &e = layers.Entries();
    ASSERT_EQ(e.size(), 6u) << "the unknown kind and the empty entry are left out";
    QStringList kinds;
    for (const auto &entry : e)
        kinds << entry->Kind;
    EXPECT_EQ(kinds, QStringList({"image", "clipart", "text", "rect", "filledrect", "line"}));
    EXPECT_EQ(layers.Annotation, 3);

    const auto *image = dynamic_cast<TFBGuiLayerImage *>(e[0].get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Name, QLatin1String("logo"));
    EXPECT_EQ(image->Selector, QLatin1String("cover"));
    EXPECT_EQ(image->Group, 1);         // 66049 = 0x10201
    // The second byte of 0x10201 is 2, which loads as glNotInEditor. The third byte, 1, becomes
    // the page options.
    EXPECT_EQ(image->Flags, glNotInEditor);
    EXPECT_EQ(image->PageOptions, 1);
    EXPECT_EQ(image->FileName, QLatin1String("/pics/logo.png"));
    // The four numbers after the file name are X, Y, W and H, so H is the fourth.
    EXPECT_EQ(image->H, 4.0f);
    EXPECT_EQ(image->Opacity, 128);
    EXPECT_TRUE(image->Multiply);
    EXPECT_EQ(image->Owner, &layers);

    const auto *clip = dynamic_cast<TFBGuiLayerClipart *>(e[1].get());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Group, 2);
    EXPECT_EQ(clip->W, 7.0f);

    const auto *text = dynamic_cast<TFBGuiLayerText *>(e[2].get());
    ASSERT_NE(text, nullptr);
    // Empty size and style fields fall back to 8 and 0.
    EXPECT_EQ(text->Size, 8.0f);
    EXPECT_EQ(text->FontStyle, 0);
    EXPECT_EQ(text->Alignment, 9);
    EXPECT_EQ(text->Color, 0xFF102030u);
    EXPECT_EQ(text->TextIndex, 1);
    EXPECT_EQ(text->Y, 11.0f);
    EXPECT_EQ(text->H, 13.0f);

    const auto *rect = dynamic_cast<TFBGuiLayerRect *>(e[3].get());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->Selector, QLatin1String("7"));
    EXPECT_EQ(rect->PenWidth, 2.5f);
    // A rect with no colour field gets this default colour.
    EXPECT_EQ(rect->Color, 0x1FFFFFFFu) << "default colour";

    const auto *fill = dynamic_cast<TFBGuiLayerFilledRect *>(e[4].get());
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Color, 0x80000000u);

    const auto *line = dynamic_cast<TFBGuiLayerLine *>(e[5].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Group, 1) << "an empty fourth field is group 1";
    EXPECT_EQ(line->Y2, 300.0f);
    EXPECT_EQ(line->Color, 0xFFFF0000u);

    // A new style replaces the entries.
    layers.Load(*TZuMemIniFile::FromText(QStringLiteral("[layers]\ncount=1\n0=rect;r;all;1\n")));
    EXPECT_EQ(layers.Entries().size(), 1u);
    EXPECT_EQ(layers.Annotation, 0);
}

TEST(GuiLayers, SharedEntriesOutliveTheirFirstHolder) {
    auto editor = std::make_unique<TFBGuiLayers>(nullptr);
    editor->Load(*TZuMemIniFile::FromText(QStringLiteral("[layers]\ncount=2\n0=rect;a;all;1\n1=line;b;all;1\n")));
    TFBGuiLayers preview(nullptr);
    // The preview holds the same entry objects. Reloading the editor and then destroying it leaves
    // the preview's entries alive and unchanged.
    preview.ShareFrom(*editor);
    ASSERT_EQ(preview.Entries().size(), 2u);
    const TFBGuiLayer *first = preview.Entries()[0].get();
    editor->Load(*TZuMemIniFile::FromText(QStringLiteral("[layers]\ncount=0\n")));
    editor.reset();
    ASSERT_EQ(preview.Entries().size(), 2u);
    EXPECT_EQ(preview.Entries()[0].get(), first);
    EXPECT_EQ(first->Name, QLatin1String("a"));
    // Clear(2) empties the preview's list.
    preview.Clear(2);
    EXPECT_TRUE(preview.Entries().empty());
}

TEST(GuiLayers, DamagedCountsAndTextIndexes) {
    TFBGuiLayers layers(nullptr);
    // A negative count loads nothing.
    layers.Load(*TZuMemIniFile::FromText(QStringLiteral("[layers]\ncount=-5\n0=rect;a;all;1\n")));
    EXPECT_TRUE(layers.Entries().empty());
    // A very large count still yields only the one entry that is present.
    layers.Load(*TZuMemIniFile::FromText(QStringLiteral("[layers]\ncount=2000000000\n0=rect;a;all;1\n")));
    EXPECT_EQ(layers.Entries().size(), 1u);
    layers.GuiTexts = QStringList{QStringLiteral("x")};
    // Indexes outside the list, above or below it, give an empty string.
    EXPECT_EQ(layers.GuiText(0), QLatin1String("x"));
    EXPECT_EQ(layers.GuiText(1), QString());
    EXPECT_EQ(layers.GuiText(-1), QString());
    // A style file that does not exist leaves no entries.
    layers.Load(QStringLiteral("/no/such/style.data"));
    EXPECT_TRUE(layers.Entries().empty());
}
