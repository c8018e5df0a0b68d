#pragma once
// Small drawings for the style editor's tests, read from their XML text.

#include "graphics/script/zu_svg.h"
#include "graphics/vector/svg_gdi.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>

#include <cstdlib>

#include <memory>

namespace styletest {

// A drawing with the given style classes and body.
inline QByteArray SvgText(const QByteArray &styles, const QByteArray &body) {
    return "<?xml version=\"1.0\"?>\n<svg width=\"100\" height=\"50\">\n<style>\n" + styles + "\n</style>\n" + body +
           "\n</svg>\n";
}

template <class T = TSVG_GDI>
std::unique_ptr<T> LoadSvg(const QByteArray &text) {
    auto doc = std::make_unique<T>();
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    doc->LoadFromStream(buffer);
    return doc;
}

inline QByteArray SaveBinary(TSVGImage &doc) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc.SaveBinaryToStream(buffer);
    return buffer.data();
}

// The classes of the tree's and the form's tests: every kind of property,
// a link, a link to nothing, fixed properties, a hidden class, a merge and
// a gradient.
inline QByteArray EveryKind() {
    return SvgText(".svg{width:100;height:50;}\n"
                   ".title{font-family:DejaVu Sans;font-size:12;font-styleex:1;fill:#112233;fill-opacity:0.5;"
                   "text-anchor:middle;baseline-anchor:end;}\n"
                   ".shadow{link:title;fill:#445566;}\n"
                   ".orphan{link:nothere;stroke:#000000;stroke-width:2;}\n"
                   ".rule{noedit:fill, stroke;fill:#ff0000;stroke:#00ff00;stroke-width:1.5;}\n"
                   ".hidden{noedit:all;fill:#000000;}\n"
                   ".box{width:10;translatex:-2.5;scale:1.25;display:inline;fill:none;stroke:#abcdef;}\n"
                   ".base{fill:#00ff00;stroke:#111111;}\n"
                   ".merged{merge:base;fill:#ff0000;}\n"
                   ".lone{baseline-anchor:middle;}\n"
                   ".grad{fill:url(#gra0);}\n"
                   ".col1{noedit:all;stop-color:#ffd166;}\n"
                   ".col2{noedit:all;stop-color:#ef476f;}\n"
                   ".gra0{noedit:all;}",
                   "<linearGradient id=\"gra0\" class=\"gra0\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\">\n"
                   "<stop offset=\"0\" class=\"col1\" stop-color=\"#ffd166\"/>\n"
                   "<stop offset=\"1\" class=\"col2\" stop-color=\"#ef476f\"/>\n"
                   "</linearGradient>\n"
                   "<rect class=\"box\" x=\"2\" y=\"2\" width=\"40\" height=\"20\"/>\n"
                   "<rect class=\"base\" x=\"50\" y=\"2\" width=\"20\" height=\"20\"/>\n"
                   "<rect class=\"merged\" x=\"75\" y=\"2\" width=\"20\" height=\"20\"/>\n"
                   "<rect x=\"2\" y=\"30\" width=\"96\" height=\"18\" fill=\"url(#gra0)\"/>\n"
                   "<text class=\"title\" x=\"50\" y=\"25\">Hi</text>");
}

// The strongly coloured opaque pixels of a picture (neither grey nor near
// black or white), and the first few of them whose hue is not Hue (within
// Tolerance degrees).
struct THueCount {
    int Coloured = 0;
    QStringList Other;
};
inline THueCount CountHue(const QImage &Picture, int Hue, int Tolerance) {
    THueCount out;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x) {
            const QColor c = QColor::fromRgba(Picture.pixel(x, y));
            if (c.alpha() < 255 || c.hslSaturation() < 60 || c.lightness() < 20 || c.lightness() > 235)
                continue;
            ++out.Coloured;
            if (std::abs(c.hslHue() - Hue) > Tolerance && out.Other.size() < 5)
                out.Other << c.name();
        }
    return out;
}

} // namespace styletest
