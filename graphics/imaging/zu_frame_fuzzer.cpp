// Feeds arbitrary bytes to the frame-file reader and applies what it read
// to a small picture in both modes.
#include "core/util/errors.h"
#include "graphics/imaging/zu_frame.h"
#include "graphics/vector/svg_fuzz_support.h"
#include "tests/support/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const vtest::FuzzInputFile input(QStringLiteral("frame-fuzz.image"));
    if (!input.Write(data, size))
        return 0;
    TZuFrame frame;
    try {
        frame.LoadFrameFile(input.Path());
    } catch (const EZuError &) {
        return 0;
    }
    for (const bool stroke : {frame.StrokeMode, !frame.StrokeMode}) {
        frame.StrokeMode = stroke;
        frame.LineWidth = 3;
        frame.TargetRect = QRect(2, 3, 28, 20);
        Bitmap32 picture(32, 24);
        picture.Clear(0xFF808080);
        try {
            frame.ApplyToBitmap(picture);
        } catch (const EZuError &) {
            // A fill-mode frame without an extent cannot be drawn.
        }
    }
    return 0;
}
