#pragma once
// A small event-driven RTF reader. The lexer cuts 8-bit RTF into tokens, the
// parser hands each token to a virtual handler, and the writer's handlers put
// every token back, so that a subclass can change or drop single tokens while
// the rest passes through unchanged. Nothing here interprets the RTF.

#include <QByteArray>

#include <memory>

struct TRtfToken {
    enum : quint8 { None = 0, ControlWord = 1, ControlSymbol = 2, TextRun = 3, End = 4,
                    GroupStart = 5, GroupEnd = 6 };
    quint8 Kind = None;
    QByteArray Text;
    bool HasParam = false;
    int Param = 0;
};

class TRtfLex {
public:
    static constexpr int EndOfText = 256;

    // The text is not copied: it must outlive the lexer.
    explicit TRtfLex(const QByteArray &Text);

    int Peek() const;
    int Next();
    void NextToken(TRtfToken &Token);
    // Hands over up to Count raw bytes (the data of \binN).
    QByteArray TakeRaw(qint64 Count);

private:
    void ReadControl(TRtfToken &Token);
    void ReadText(TRtfToken &Token, int first);

    const char *Current;
    const char *Stop;
};

class TRtfParser {
public:
    TRtfParser();
    explicit TRtfParser(const QByteArray &Rtf);
    virtual ~TRtfParser();

    void Execute(const QByteArray &Rtf);
    virtual bool Parse();

    QByteArray LastControlWord;

protected:
    virtual void DoControlSymbol(const QByteArray &Text, bool HasParam, int Param);
    virtual void DoControlWord(const QByteArray &Text, bool HasParam, int Param);
    virtual void DoGroupStart();
    virtual void DoGroupEnd();
    virtual void DoText(const QByteArray &Text);
    // The raw data that follows \binN; never split into tokens.
    virtual void DoBinary(const QByteArray &Data);

    std::unique_ptr<TRtfLex> Lexer;
    TRtfToken Token;

private:
    QByteArray source_; // keeps the text the lexer points into alive
};

class TRtfWriter : public TRtfParser {
public:
    TRtfWriter();
    explicit TRtfWriter(const QByteArray &Rtf);

    QByteArray Output;
    bool NeedsDelimiter = false;

protected:
    void DoControlSymbol(const QByteArray &Text, bool HasParam, int Param) override;
    void DoControlWord(const QByteArray &Text, bool HasParam, int Param) override;
    void DoGroupStart() override;
    void DoGroupEnd() override;
    void DoText(const QByteArray &Text) override;
    void DoBinary(const QByteArray &Data) override;
    virtual void FilterControlWord(QByteArray &Word, bool &HasParam, int &Param);

    // Text as the writer puts it: \, { and } escaped.
    static QByteArray EscapeText(const QByteArray &Text);
};
