#pragma once
// Rewrites RTF before the program keeps it: fonts outside an allowed list are
// replaced, special underline kinds and hyperlink targets are removed, and
// negative left indents are set to 0. Everything else passes unchanged.

#include "graphics/richtext/rtf_parser.h"

#include <QStringList>

class TZuRtfParser : public TRtfWriter {
public:
    enum : quint8 { FlagFontReplaced = 1, FlagStarWriter = 2, FlagUnderlineRemoved = 4,
                    FlagIndentCleared = 8 };

    TZuRtfParser();

    int GroupDepth = 0;
    int FontTableDepth = 0;
    quint8 Flags = 0;
    // Each line a font name, optionally followed by ";" and a substitute.
    QStringList Fonts;
    bool InFontTable = false;

    // The allowed spelling of a font name; "Arial" when the list lacks it.
    QString LookupFont(const QString &Name);
    bool Parse() override;

protected:
    void FilterControlWord(QByteArray &Word, bool &HasParam, int &Param) override;
    void DoControlSymbol(const QByteArray &Text, bool HasParam, int Param) override;
    void DoGroupStart() override;
    void DoGroupEnd() override;
    void DoText(const QByteArray &Text) override;

private:
    bool InFontName() const { return InFontTable && FontTableDepth <= 2; }
    void FlushFontName(bool semicolon = false);

    int ansiCodePage_ = 1252;
    int entryCodePage_ = 0; // code page of the font entry being read, 0 none
    QByteArray pendingName_;
    bool collectingName_ = false;
    bool hexPending_ = false;
    int droppedFieldDepth_ = 0; // > 0 while the text of a hyperlink target is dropped
};

// The code page that a \fcharset value stands for; 0 when it names none.
int RtfCharsetCodePage(int charset);
