#pragma once
// Recognises a picture by its first bytes, whatever its file name says.

#include <QByteArray>
#include <QString>

enum class ImageKind { Unknown, Bmp, Png, Gif, Jpeg, Tiff, Psd, Pcx, Tga, Jp2, J2k };

// TGA has no signature: it is never sniffed, only chosen by extension.
ImageKind SniffImageKind(const QByteArray &head);

// By the extension (with or without the dot, any case): the built-in names
// first, then those registered; Unknown otherwise.
ImageKind ImageKindFromExtension(const QString &extension);

// Lets files with another extension load as pictures of Kind (the program's
// own names for JPEG files, for example). A later registration of the same
// extension replaces the earlier one; built-in names keep their kind.
void RegisterImageExtension(const QString &extension, ImageKind kind);
