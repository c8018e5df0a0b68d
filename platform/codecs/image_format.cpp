#include "platform/codecs/image_format.h"

#include <QHash>
#include <QReadWriteLock>

namespace {

// Pictures are also loaded off the user-interface thread.
QReadWriteLock g_registeredLock;
QHash<QString, ImageKind> g_registered;

QString BareExtension(const QString &extension) {
    QString e = extension.toLower();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return e;
}

} // namespace

ImageKind SniffImageKind(const QByteArray &head) {
    const auto starts = [&head](const char *sig, int n) {
        return head.size() >= n && memcmp(head.constData(), sig, size_t(n)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return ImageKind::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return ImageKind::Png;
    if (starts("GIF8", 4))
        return ImageKind::Gif;
    if (starts("BM", 2) && head.size() >= 18)
        return ImageKind::Bmp;
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return ImageKind::Tiff;
    if (starts("8BPS", 4))
        return ImageKind::Psd;
    if (starts("\0\0\0\x0CjP  ", 8))
        return ImageKind::Jp2;
    if (starts("\xFF\x4F\xFF\x51", 4))
        return ImageKind::J2k;
    // PCX: maker byte 10, a known version and RLE or no encoding.
    if (head.size() >= 128 && uchar(head[0]) == 0x0A && uchar(head[1]) <= 5 && uchar(head[2]) <= 1 &&
        (uchar(head[3]) == 1 || uchar(head[3]) == 2 || uchar(head[3]) == 4 || uchar(head[3]) == 8))
        return ImageKind::Pcx;
    return ImageKind::Unknown;
}

ImageKind ImageKindFromExtension(const QString &extension) {
    const QString e = BareExtension(extension);
    static const struct {
        const char *ext;
        ImageKind kind;
    } table[] = {
        {"bmp", ImageKind::Bmp},   {"png", ImageKind::Png},
        {"gif", ImageKind::Gif},  {"jpg", ImageKind::Jpeg}, {"jpe", ImageKind::Jpeg},
        {"jpeg", ImageKind::Jpeg}, {"image", ImageKind::Jpeg},
        {"imagex", ImageKind::Jpeg}, {"tif", ImageKind::Tiff}, {"tiff", ImageKind::Tiff},
        {"psd", ImageKind::Psd},  {"pcx", ImageKind::Pcx},  {"tga", ImageKind::Tga},
        {"jp2", ImageKind::Jp2},  {"j2k", ImageKind::J2k},  {"j2c", ImageKind::J2k},
        {"jpc", ImageKind::J2k},
    };
    for (const auto &t : table)
        if (e == QLatin1String(t.ext))
            return t.kind;
    QReadLocker lock(&g_registeredLock);
    return g_registered.value(e, ImageKind::Unknown);
}

void RegisterImageExtension(const QString &extension, ImageKind kind) {
    const QString e = BareExtension(extension);
    if (e.isEmpty() || kind == ImageKind::Unknown)
        return;
    QWriteLocker lock(&g_registeredLock);
    g_registered.insert(e, kind);
}
