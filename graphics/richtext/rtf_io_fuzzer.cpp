// Hostile RTF through the lexer, the token writer, the clean-up filter and the
// document reader and writer: no crash, no hang, and the writer's output reads
// back to the same text.

#include "graphics/richtext/rtf_io.h"
#include "graphics/richtext/rtf_parser.h"
#include "graphics/richtext/zu_rtf_parser.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(*argc, *argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray rtf(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    TRtfLex lex(rtf);
    TRtfToken token;
    for (qsizetype i = 0; i <= rtf.size() + 1; ++i) {
        lex.NextToken(token);
        if (token.Kind == TRtfToken::End)
            break;
    }

    TRtfWriter writer(rtf);
    TZuRtfParser cleaner;
    cleaner.Fonts = QStringList{QStringLiteral("Arial"), QStringLiteral("Tahoma;Arial")};
    cleaner.Execute(rtf);

    QTextDocument doc;
    ReadRtf(rtf, doc);
    const QByteArray written = WriteRtf(doc);
    QTextDocument back;
    if (!ReadRtf(written, back) || back.toPlainText() != doc.toPlainText())
        std::abort();
    return 0;
}
