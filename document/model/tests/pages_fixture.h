#pragma once
// An editor with real spreads for the page and spread tests: {home} and
// {_tmp} in a folder of the test's own, the book format set per test, and
// small writers for template files and pictures.

#include "core/environment/placeholders.h"
#include "core/startup/environment.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/model/double_page.h"
#include "document/model/tests/fake_document.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace ptest {

// Registers a placeholder at a folder for the object's life; the previous
// value (or none) comes back afterwards.
class Placeholder {
public:
    Placeholder(const QString &name, const QString &path) : name_(name), previous_(u'{' + name + u'}') {
        for (const TVirtualPath &v : VirtualPaths())
            if (v.Name == name)
                previous_ = v.Path;
        QDir().mkpath(path);
        RegisterVirtualPath(name, path, 0);
    }
    ~Placeholder() { RegisterVirtualPath(name_, previous_, 0); }

private:
    QString name_;
    QString previous_;
};

// The layout direction for the object's life.
class RightToLeft {
public:
    explicit RightToLeft(bool on) : saved_(RightToLeftLayout()) { SetRightToLeftLayout(on); }
    ~RightToLeft() { SetRightToLeftLayout(saved_); }

private:
    bool saved_;
};

// The kinds' prefixes of the records, in list order.
inline QString Ids(const QList<TFBObjectIni *> &records) {
    QStringList out;
    for (const TFBObjectIni *r : records)
        out << r->Prefix();
    return out.join(u',');
}

class PagesTest : public vtest::TempDirTest {
protected:
    void SetUp() override {
        home_ = Path(QStringLiteral("home"));
        homeReg_ = std::make_unique<Placeholder>(QStringLiteral("home"), home_);
        tmpReg_ = std::make_unique<Placeholder>(QStringLiteral("_tmp"), home_);
        libReg_ = std::make_unique<Placeholder>(QStringLiteral("lib"), Path(QStringLiteral("lib")));
        view_ = std::make_unique<etest::EditorView>();
        SetFormat(0, 210, 297, 3);
    }
    void TearDown() override {
        view_.reset();
        libReg_.reset();
        tmpReg_.reset();
        homeReg_.reset();
    }

    TFBEdit &Edit() { return *view_->edit; }

    // Every part W x H with bleed B; the cover twice as wide.
    void SetFormat(int layout, float W, float H, float B) {
        TFBBookFormat &f = Edit().BookFormat;
        f.ProjectLayout = static_cast<quint8>(layout);
        for (int p = 0; p < 4; ++p)
            f.Parts[static_cast<size_t>(p)] = TFBBookPart{p == 0 ? 2 * W : W, H, B, B, 0, 0};
    }

    // A spread of the part appended to the editor, sized from the format.
    TFBDoublePage &AddSpread(int part) {
        Edit().Spreads.push_back(std::make_unique<TFBDoublePage>(&Edit()));
        auto &s = static_cast<TFBDoublePage &>(*Edit().Spreads.back());
        s.SetPart(part);
        return s;
    }

    // A file under the test folder with the given text (UTF-8).
    QString WriteFile(const QString &name, const QByteArray &text) {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        vtest::WriteFileBytes(path, text);
        return path;
    }

    QString WritePicture(const QString &name, int w, int h, QColor color = Qt::darkCyan) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(color);
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).path());
        img.save(path, "JPG", 90);
        return path;
    }

    // A record with content: "data" and a file named after its id.
    TFBObjectIni &AddWithData(TFBSinglePage &page, quint8 type, const QString &position) {
        page.AddRecord(std::make_unique<TFBObjectIni>(&Edit(), QString(), type, -1, &page));
        TFBObjectIni &r = *page.Records.back();
        r.WriteValue(QStringLiteral("data"), QStringLiteral("{home}\\") + r.Id);
        r.WriteValue(QStringLiteral("position"), position);
        vtest::WriteFileBytes(home_ + u'/' + r.Id + (type == otImage ? QStringLiteral(".image") : QStringLiteral(".text")),
                              "content");
        return r;
    }

    QStringList HomeFiles() const { return QDir(home_).entryList(QDir::Files, QDir::Name); }

    QString home_;
    std::unique_ptr<Placeholder> homeReg_, tmpReg_, libReg_;
    std::unique_ptr<etest::EditorView> view_;
};

} // namespace ptest
