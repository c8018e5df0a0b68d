#pragma once
// Generator of projects as versions 2 and 3 of the program left them once
// their archive was extracted into {home}: the project index, swatch and
// background pictures, pictures whose filter files hold the old mask or
// frame, and the price list in its older scrambled form. Also the effect
// libraries they convert to, built byte by byte from the library layout.

#include "core/formats/pc1.h"
#include "core/formats/tests/format_fixtures.h"
#include "core/util/secrets.h"
#include "graphics/imaging/image_properties.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QImage>
#include <QPair>
#include <QString>

namespace legacy {

// The price list as the older version kept it, in plain text.
inline QByteArray PriceListText() { return "[prices]\r\ncount=1\r\n0=00;210;24;19.90\r\n"; }

// A picture of one colour as the file "<Base>.image" (PNG inside).
inline void WritePicture(const QString &Base, int Width, int Height, QRgb Colour) {
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Colour);
    image.save(Base + QStringLiteral(".image"), "PNG");
}

// A picture element's files: the picture and its filter file with the old
// mask or frame (Kind 0: none).
inline void WriteOldPicture(const QString &Base, quint8 Kind, const QString &Name, float Size = 5,
                            TColor32 Colour = 0xFF204060, bool Fit = false) {
    WritePicture(Base, 40, 30, 0xFF808080);
    TFBImageProperties p;
    p.Width = p.SourceWidth = 400;
    p.Height = p.SourceHeight = 300;
    p.CropRect = {0, 0, 400, 100};
    p.FitToSize = Fit;
    p.MaskFrame.Kind = Kind;
    p.MaskFrame.Name = Name;
    p.MaskFrame.Size = Size;
    p.MaskFrame.Colour = Colour;
    SaveImageProperties(Base + QStringLiteral(".flt"), p);
}

// The extracted files of a version 2 or 3 archive in Home ({home}).
// Sections: backgrounds b1 (a 20-pixel swatch named with a variant
// suffix), b2 (a 200-pixel picture), b3 (no picture); pictures p1 (round
// mask), p2 (square "soft" mask), p3 (frame of 2 mm, fitted to its crop),
// p4 (frame of 12 mm), p5 (a mask no library has), p6 (no data); text t1.
inline void WriteProject(const QString &Home, int Version) {
    QDir().mkpath(Home + QStringLiteral("/data"));
    WritePicture(Home + QStringLiteral("/b1"), 20, 20, 0xFF3366CC);
    WritePicture(Home + QStringLiteral("/b2"), 200, 150, 0xFF3366CC);
    WriteOldPicture(Home + QStringLiteral("/p1"), mfRoundMask, QStringLiteral("roundmask"));
    WriteOldPicture(Home + QStringLiteral("/p2"), mfSquareMask, QStringLiteral("soft_SQ"));
    WriteOldPicture(Home + QStringLiteral("/p3"), mfFrame, QStringLiteral("roundframe"), 2, 0xFF204060, true);
    WriteOldPicture(Home + QStringLiteral("/p4"), mfFrame, QStringLiteral("roundframe"), 12, 0xFFFFFFFF);
    WriteOldPicture(Home + QStringLiteral("/p5"), mfRoundMask, QStringLiteral("heart"));
    vtest::WriteFileBytes(Home + QStringLiteral("/data/prices.dat"),
                          Pc1EncryptText(PriceListText(), SecretBytes(TSecret::Pc1SettingsKey)));
    const QByteArray index = "[common]\r\nproduct=00\r\nformat=200\r\nversion=" + QByteArray::number(Version) +
                             "\r\n"
                             "[0;bgd;b1]\r\ntype=picture\r\ndata={home}\\b1_a\r\n"
                             "[1;BGD;b2]\r\ntype=picture\r\ndata={home}\\b2.jpg\r\n"
                             "[2;bgd;b3]\r\ntype=picture\r\ndata={home}\\b3\r\n"
                             "[0;img;p1]\r\ndata={home}\\p1\r\nposition=50;50;80;60;0\r\n"
                             "[0;img;p2]\r\ndata={home}\\p2\r\nposition=150;50;80;60;0\r\n"
                             "[1;img;p3]\r\ndata={home}\\p3\r\nposition=50;50;80;60;0\r\n"
                             "[1;img;p4]\r\ndata={home}\\p4\r\nposition=150;50;80;60;0\r\n"
                             "[2;img;p5]\r\ndata={home}\\p5\r\nposition=50;50;80;60;0\r\n"
                             "[2;img;p6]\r\nposition=150;50;80;60;0\r\n"
                             "[0;txt;t1]\r\ndata={home}\\t1\r\ntransparency=128\r\n"
                             "[spread0]\r\ntype=cover\r\n";
    vtest::WriteFileBytes(Home + QStringLiteral("/project.dat"), index);
}

// One "EFF " entry with its descriptor and files (name, content).
inline QByteArray EffectEntry(const QByteArray &Name, int Slot, int Kind,
                              const QList<QPair<QByteArray, QByteArray>> &Files) {
    const QByteArray descriptor = "[common]\r\ntemplate=effect\r\n[effect" + QByteArray::number(Slot) +
                                  "]\r\ndata=" + (Files.isEmpty() ? QByteArray() : Files[0].first) +
                                  "\r\ndatatype=" + QByteArray::number(Kind) + "\r\nparams=0123;255\r\n";
    QByteArray chunks = fixture::Chunk("THUM", fixture::RawImage(2, 2, 0xFF336699)) +
                        fixture::FileChunk(Name + ".data", descriptor);
    for (const auto &f : Files)
        chunks += fixture::FileChunk(f.first, f.second);
    return fixture::Entry("EFF ", Name, chunks);
}

// A grey mask picture as the mask library holds it.
inline QByteArray MaskJpeg(const QString &Folder) {
    QImage mask(40, 40, QImage::Format_RGB32);
    mask.fill(Qt::white);
    const QString file = Folder + QStringLiteral("/mask.jpg");
    mask.save(file, "JPG");
    return vtest::ReadFileBytes(file);
}

// "mask.lib" with roundmask and softa, and an entry whose file is damaged.
inline QByteArray MaskLibrary(const QString &Scratch) {
    const QByteArray jpeg = MaskJpeg(Scratch);
    QByteArray damaged = fixture::FileChunk("broken.jpg", jpeg);
    damaged.chop(damaged.size() / 2);
    damaged = fixture::Chunk("FILE", damaged.mid(8));
    return fixture::Library(2, EffectEntry("roundmask", 2, 3, {{"roundmask.jpg", jpeg}}) +
                                   EffectEntry("softa", 2, 3, {{"softa.jpg", jpeg}}) +
                                   fixture::Entry("EFF ", "broken", damaged));
}

// "frame.lib" with roundframe_v2 (the demo edition's script) and bad_v2,
// whose script does not compile.
inline QByteArray FrameLibrary() {
    const QByteArray script = vtest::ReadFileBytes(vtest::SourcePath(QStringLiteral("edition/content/effects/roundframe.scrp")));
    return fixture::Library(2, EffectEntry("roundframe_v2", 3, 1, {{"roundframe_v2.scrp", script}}) +
                                   EffectEntry("bad_v2", 3, 1, {{"bad_v2.scrp", "program Bad;\nbegin\n  NoSuchCall(1);\nend.\n"}}));
}

} // namespace legacy
