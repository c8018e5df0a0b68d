// The document model's start: warning icon, own translations, registry.

#include "document/elements/fb_objects.h"

#include "core/i18n/language_source.h"
#include "core/util/drawing.h"
#include "document/elements/object_kinds.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(FBObjectsUnit, StartAndEnd) {
    InitFBObjectsUnit();
    const Bitmap32 &icon = WarningIcon();
    // The icon is 46 x 13 pixels, drawn by blending.
    ASSERT_EQ(icon.Width(), 46);
    ASSERT_EQ(icon.Height(), 13);
    EXPECT_EQ(icon.DrawMode, TDrawMode::dmBlend);
    const QImage resource = LoadBitmapResource(QStringLiteral("PB_WARNING"));
    ASSERT_FALSE(resource.isNull());
    // Pixels that are magenta in the resource must be fully clear (0) in the icon, and all others
    // must not; the counts prove that both kinds occur.
    int clear = 0, opaque = 0;
    for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x) {
            const bool magenta = resource.pixel(x, y) == 0xFFFF00FFu;
            EXPECT_EQ(icon.Pixel(x, y) == 0, magenta) << x << ',' << y;
            (magenta ? clear : opaque) += 1;
        }
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, 0);
    // The four cells each hold a picture.
    for (const QRect cell : {QRect(0, 0, 14, 13), QRect(14, 0, 14, 13), QRect(28, 0, 9, 8), QRect(37, 0, 9, 8)})
        EXPECT_NE(icon.Pixel(cell.center().x(), cell.bottom() - 1), 0u) << cell.x();

    TLanguageSource *language = ObjectsLanguageSource();
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->SectionName(), QStringLiteral("FBOBJECTS"));
    EXPECT_TRUE(language->ReadLanguageFromIni());
    EXPECT_EQ(language->parent(), QCoreApplication::instance());
    // A second start keeps the same language source.
    InitFBObjectsUnit(); // once is enough
    EXPECT_EQ(ObjectsLanguageSource(), language);
    EXPECT_EQ(ObjectKinds()[otImage].Prefix, QStringLiteral("img"));

    // Ending frees the icon and drops the language source.
    DoneFBObjectsUnit();
    EXPECT_TRUE(WarningIcon().Empty());
    EXPECT_EQ(ObjectsLanguageSource(), nullptr);
}

} // namespace
