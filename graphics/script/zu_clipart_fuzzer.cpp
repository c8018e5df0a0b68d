// Feeds arbitrary bytes to the clip-art readers: as a clip stream, and as a
// library whose "CLP " entries are read. What was read must write and read
// back, and paint turned and mirrored.
#include "core/util/errors.h"
#include "graphics/script/zu_svg.h"
#include "graphics/vector/svg_fuzz_support.h"
#include "platform/codecs/image_limits.h"
#include "platform/graphics32/bitmap32.h"
#include "tests/support/fuzz_input_file.h"

#include <QBuffer>

namespace {

void Exercise(TZuClipart &Clip) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Clip.SaveToClipStream(out);
    QBuffer back;
    back.setData(out.data());
    back.open(QIODevice::ReadOnly);
    TZuClipart again;
    again.LoadFromClipStream(back); // what we write must read back
    Bitmap32 canvas(24, 16);
    for (int turns = 0; turns < 4; ++turns) {
        again.QuarterTurns = turns;
        again.FlipFlags = turns;
        again.PaintToBitmap32(canvas, canvas.BoundsRect(), turns % 2 == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool once = [] {
        SetMaxImagePixels(qint64(1) << 20); // thumbnails are small; the limit is under test
        return true;
    }();
    (void)once;
    QBuffer in;
    OpenInput(in, data, size);
    TZuClipart clip;
    try {
        clip.LoadFromClipStream(in, true);
    } catch (const EZuError &) {
        clip.Clear();
    }
    Exercise(clip);

    static const vtest::FuzzInputFile input(QStringLiteral("clipart-fuzz.lib"));
    if (!input.Write(data, size))
        return 0;
    TZuClipart entry;
    try {
        entry.LoadFromLibrary(input.Path(), QString());
    } catch (const EZuError &) {
        entry.Clear();
    }
    Exercise(entry);
    return 0;
}
