#pragma once
// An editor on an off-screen page view, with spreads of two pages that own
// their records, for the editor's tests.

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "document/editor/fb_edit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace etest {

class Page : public TFBObjectPage {
public:
    Page(TFBEdit &edit, float offset) : edit_(edit), offset_(offset) {}
    ~Page() override {
        while (!records_.empty())
            records_.pop_back();
    }
    QList<TFBObjectIni *> RecordList() const override {
        QList<TFBObjectIni *> out;
        for (const auto &r : records_)
            out << r.get();
        return out;
    }
    void AddRecord(std::unique_ptr<TFBObjectIni> Record) override { records_.push_back(std::move(Record)); }
    std::unique_ptr<TFBObjectIni> ReleaseRecord(TFBObjectIni *Record) override {
        for (auto it = records_.begin(); it != records_.end(); ++it)
            if (it->get() == Record) {
                auto r = std::move(*it);
                records_.erase(it);
                return r;
            }
        return nullptr;
    }
    void RemoveRecord(TFBObjectIni *Record) override { ReleaseRecord(Record).reset(); }
    float GetOffset() const override { return offset_; }
    TFBSpreadPlace GetSpread() const override { return place; }
    quint16 GetEffectiveOptions() const override { return options; }

    TFBObjectIni &Add(quint8 type, const QString &id = {}) {
        records_.push_back(std::make_unique<TFBObjectIni>(&edit_, id, type, -1, this));
        return *records_.back();
    }

    TFBSpreadPlace place;
    quint16 options = 0;

private:
    TFBEdit &edit_;
    float offset_;
    std::vector<std::unique_ptr<TFBObjectIni>> records_;
};

class Spread : public TFBSpread {
public:
    Spread(TFBEdit &edit, int part, float pageWidth, bool onePage = false)
        : left(edit, 0), right(edit, pageWidth) {
        const TFBSpreadPlace p{&left, onePage ? nullptr : &right, part, onePage, onePage ? pageWidth : 2 * pageWidth};
        left.place = p;
        right.place = p;
    }
    TFBSpreadPlace Place() const override { return left.place; }
    Page left;
    Page right;
};

// A view with its viewport, and an editor on it.
struct EditorView {
    explicit EditorView(QSize viewport = QSize(800, 600)) {
        image.SetViewportSize(viewport);
        edit = std::make_unique<TFBEdit>(&image, &image.Layers());
    }
    ~EditorView() { edit.reset(); }
    Spread &AddSpread(int part, float pageWidth = 200, bool onePage = false) {
        edit->Spreads.push_back(std::make_unique<Spread>(*edit, part, pageWidth, onePage));
        return static_cast<Spread &>(*edit->Spreads.back());
    }
    TImage32 image;
    std::unique_ptr<TFBEdit> edit;
};

// The editor set up for a product's format with its default style, as a
// new project is ({libroot} registered by the caller).
inline void OpenFormat(TFBEdit &e, qint32 product, int format, int &pages) {
    e.ProductNumber = product;
    e.FormatNumber = format;
    e.StyleName = QStringLiteral("default");
    e.RegisterLibraryFolders();
    e.ReadBookFormat();
    pages = 0;
    e.LoadStyle(e.StyleName, pages);
}

// The product configuration of a test: {data}/license.dat in a folder of
// its own (or the given one), read afresh; the next reader opens its own.
class ProductConfigFolder {
public:
    explicit ProductConfigFolder(const QByteArray &licence) {
        QFile f(dir_.filePath(QStringLiteral("license.dat")));
        if (f.open(QIODevice::WriteOnly))
            f.write(licence);
        Use(dir_.path());
    }
    explicit ProductConfigFolder(const QString &folder) { Use(folder); }
    ~ProductConfigFolder() { ReleaseSettings(); }

private:
    static void Use(const QString &folder) {
        ReleaseSettings();
        RegisterVirtualPath(QStringLiteral("data"), folder, 0);
    }
    QTemporaryDir dir_;
};

} // namespace etest
