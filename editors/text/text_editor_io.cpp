#include "editors/text/text_editor_io.h"

#include "core/util/ini_engine.h"

#include <QFile>
#include <QFileInfo>

QString DecodeEditorText(const QByteArray &Bytes) {
    if (Bytes.startsWith("\xFE\xFF")) {
        // UTF-16 big-endian: the engine's decoder knows the other order only.
        QString text;
        text.reserve((Bytes.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < Bytes.size(); i += 2)
            text += QChar(static_cast<char16_t>((static_cast<uchar>(Bytes[i]) << 8) | static_cast<uchar>(Bytes[i + 1])));
        return text;
    }
    // Marks of UTF-16LE and UTF-8, valid UTF-8, else the ANSI code page.
    return IniBytesToText(Bytes);
}

bool ReadEditorFile(const QString &FileName, TEditorFile &File) {
    const QFileInfo info(FileName);
    const QString ext = info.suffix().toUpper();
    if (ext != QLatin1String("RTF") && ext != QLatin1String("TXT"))
        return false;
    if (!info.isFile() || info.size() > kMaxEditorFileBytes)
        return false;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The size may have grown since it was looked at.
    const QByteArray bytes = f.read(kMaxEditorFileBytes + 1);
    if (bytes.size() > kMaxEditorFileBytes || f.error() != QFileDevice::NoError)
        return false;
    if (ext == QLatin1String("RTF")) {
        if (!bytes.trimmed().startsWith("{\\rtf"))
            return false;
        File.IsRtf = true;
        File.Rtf = bytes;
        File.Text.clear();
    } else {
        File.IsRtf = false;
        File.Rtf.clear();
        File.Text = DecodeEditorText(bytes);
    }
    return true;
}
